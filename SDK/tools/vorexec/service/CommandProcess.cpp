#include "SDK/tools/vorexec/service/CommandProcess.h"

#include "common/text/CommandWords.h"
#include "common/process/ProcessLauncher.h"
#include "common/process/VorProcessOptions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vorexec {

bool addToTable(EnvironmentTable& table, const std::string& entry) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) return false;
    table[entry.substr(0, equals)] = entry;
    return true;
}

OutputCapture::OutputCapture() : output_("vorexec-output"), error_("vorexec-output") {}

std::string OutputCapture::contentOf(const UnnamedOutputFile& file) {
    const off_t size = file.size();
    std::string text = file.head(LIMIT);
    if (static_cast<size_t>(size) > LIMIT)
        text += "\n[vorexec: " + std::to_string(size - static_cast<off_t>(LIMIT)) + " more bytes not kept]\n";
    return text;
}

pid_t startCommand(const std::string& commandLine, const EnvironmentTable& table, int& error,
                   const OutputCapture* capture) {
    // Sized for this process's environment plus the table, as the options
    // expect; the block grows past them when needed.
    size_t slots = 256 + table.size();
    size_t octets = 4096 + 1;
    for (char** entry = environ; entry && *entry; ++entry) {
        ++slots;
        octets += std::strlen(*entry) + 1;
    }
    for (const auto& entry : table) octets += entry.second.size() + 1;
    VorProcessOptions options(true, commandLine.size() + 1024, octets, slots);
    for (const auto& entry : table) options.putEnv(entry.second.c_str());
    const char* path = options.getenv("PATH");
    tep::LaunchRequest request;
    request.searchPath = path ? path : "";
    options.applyEnvironment();
    // Single quotes group as double quotes do, so that sh -c '...' works.
    request.arguments = vor::splitCommandWords(commandLine, "\"'");
    request.environment = options.environment();
    request.detached = true;
    if (capture && capture->open()) {
        request.standardOutput = capture->outputFd();
        request.errorOutput = capture->errorFd();
    }
    return tep::launchProcess(request, error);
}

void killProcessTree(pid_t pid) {
    if (pid <= 0) return;
    tep::terminateProcessTree(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int terminateProcess(pid_t pid) {
    // 0 and negative ids would name process groups, never one process.
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, SIGKILL) == 0 ? 0 : -1;
}

int exitCodeOf(int waitStatus) { return tep::exitStatusOf(waitStatus); }

}  // namespace vorexec
