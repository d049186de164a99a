#include "SDK/tools/vorgen/program/RunCommand.h"

#include "common/text/CommandWords.h"
#include "common/process/KillChildProcesses.h"

#include "SDK/tools/vorgen/program/FileOutput.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorgen {

namespace {

const char* const OUTPUT_FILE = "tempout.txt";
const char* const ERROR_FILE = "temperror.txt";

// Ends the child's descendants first (they are found through their parents),
// then the child's whole process group, and reaps the child.
void endProcessTree(pid_t pid) {
    killChildProcesses(pid);
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGKILL);
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Each output file is truncated (a shorter output must not leave an earlier
// run's tail behind) and never reached through a symbolic link.
bool addOutput(posix_spawn_file_actions_t& actions, int fd, const char* path) {
    return posix_spawn_file_actions_addopen(&actions, fd, path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666) == 0;
}

}  // namespace

int runCommand(const std::string& commandLine) {
    std::vector<std::string> words = vor::splitCommandWords(commandLine);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    addOutput(actions, 1, OUTPUT_FILE);
    addOutput(actions, 2, ERROR_FILE);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, so that the whole command can be ended.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = -1;
    int error = words.empty() ? ENOENT : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::printf("Could not start the process: \n");
        std::printf("Last error: %s", std::strerror(error));
        std::fflush(stdout);
        return 0;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    pid_t ended = 0;
    for (;;) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended < 0 && errno == EINTR) continue;
        if (ended != 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended <= 0) {
        if (ended == 0)
            std::printf("Timed out\n");
        else
            std::printf("%d", status);
        std::fflush(stdout);
        endProcessTree(pid);
        return 0;
    }

    std::string output;
    readWholeFile(OUTPUT_FILE, output);
    if (output.empty()) readWholeFile(ERROR_FILE, output);
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace vorgen
