#include "ank/install/hux/server_child.h"

#include "ank/install/hux/HuxSettings.h"
#include "common/net/crv_net.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/rud/rud_log.h"
#include "ank/install/hux/startup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

const char kHeartbeatRequest[] = "get /corvane HTTP/1.0\n\n";
// How long an ended server gets between SIGTERM and SIGKILL.
const int kTerminateGraceMs = 5000;

int64_t nowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void serverChildSleepMs(int ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Runs argv without a shell and waits for it; -1 when it cannot start.
int runAndWait(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits up to ms for pid to end and reaps it; true when it ended.
bool reapWithin(pid_t pid, int ms) {
    for (int waited = 0;; waited += 50) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        if (waited >= ms) return false;
        serverChildSleepMs(50);
    }
}

}  // namespace

int childHeartbeat() {
    const HuxSettings& s = huxSettings;
    rud_logMessage(7, "Entering %s", "childHeartbeat");
    struct sockaddr_storage address;
    std::memset(&address, 0, sizeof address);
    struct addrinfo* list = ns_getAddrinfoByName_(s.hostName.c_str());
    if (!list || !list->ai_addr) {
        ns_freeAddrList_(list);
        return 0;
    }
    std::memcpy(&address, list->ai_addr, list->ai_addrlen);
    ns_freeAddrList_(list);
    struct sockaddr* target = reinterpret_cast<struct sockaddr*>(&address);
    crv_sockaddrSetPort(target, htons(static_cast<uint16_t>(s.webPort)));

    int fd = socket(target->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, target, crv_sockaddrLength(target)) != 0) {
        rud_logMessage(7, "%s: Can not connect to child. connect() failed, %s", "childHeartbeat", std::strerror(errno));
        if (fd >= 0) close(fd);
        return 0;
    }
    int result = 0;
    if (send(fd, kHeartbeatRequest, std::strlen(kHeartbeatRequest), MSG_NOSIGNAL) < 0) {
        rud_logMessage(3, "%s: can not write to child: %s", "childHeartbeat", std::strerror(errno));
    } else {
        struct pollfd wait = {fd, POLLIN, 0};
        int ready = poll(&wait, 1, s.replyWait * 1000);
        if (ready <= 0) {
            rud_logMessage(3, "%s: child has no reply: %s %d", "childHeartbeat",
                           ready < 0 ? std::strerror(errno) : "timed out", ready);
        } else {
            char reply[512] = "";
            ssize_t got = recv(fd, reply, sizeof reply - 1, 0);
            if (got > 0) {
                reply[got] = '\0';
                rud_logMessage(7, "%s: child reply=%s", "childHeartbeat", reply);
                result = 1;
            } else {
                rud_logMessage(3, "%s: child no reply: %s", "childHeartbeat",
                               got < 0 ? std::strerror(errno) : "connection closed");
            }
        }
    }
    close(fd);
    return result;
}

int socketpair_(int family, int type, int protocol, int pair[2]) {
    (void)protocol;
    if ((family != AF_INET && family != AF_INET6) || type != SOCK_STREAM) {
        errno = ESOCKTNOSUPPORT;
        rud_logMessage(3, "%s: address family (%d) not supported", "socketpair_", family);
        return -1;
    }
    // A local pair: no listener that another process could reach first.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        rud_logMessage(3, "%s: socketpair() failed", "socketpair_");
        return -1;
    }
    return 0;
}

std::vector<std::string> serverArguments() {
    std::vector<std::string> words;
    for (const std::string& entry : huxSettings.argList) {
        // The platform's JVM refuses to start with this option (removed in
        // its version 9), so it is left out of the arguments.
        if (entry.rfind("-Djava.endorsed.dirs=", 0) == 0) continue;
        appendEntryWords(entry, words);
    }
    return words;
}

int start_child() {
    HuxSettings& s = huxSettings;
    rud_logMessage(7, "Double confirm the child %d exits.", static_cast<int>(s.childPid));
    if (childHeartbeat()) {
        rud_logMessage(3, "The child %d is still alive.", static_cast<int>(s.childPid));
        return 1;
    }
    if (socketpair_(getPreferredFamily_() == AF_INET6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0, s.serverSocket) != 0) {
        rud_logMessage(3, "Failed to open socketpair, exit");
        std::exit(1);
    }
    fcntl(s.serverSocket[0], F_SETFL, fcntl(s.serverSocket[0], F_GETFL) | O_NONBLOCK);

    static bool endorsedNoted = false;
    if (!endorsedNoted) {
        rud_logMessage(7, "-Djava.endorsed.dirs is left out of the server's arguments: the JVM of this platform refuses it");
        endorsedNoted = true;
    }
    const std::vector<std::string> words = serverArguments();
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // Standard input is ours; output and error go to end 1; nothing else
    // is inherited.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, s.serverSocket[1], 1);
    posix_spawn_file_actions_adddup2(&actions, s.serverSocket[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int error = words.empty() ? ENOENT : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        rud_logMessage(3, "Failed to launch process");
        return -1;
    }
    s.childPid = pid;
    rud_logMessage(7, "%s: start child, pid=%d", "start_child", static_cast<int>(pid));
    return 0;
}

void pumpServerOutput(int factor) {
    const HuxSettings& s = huxSettings;
    FILE* out = std::fopen(s.outputPath.c_str(), "ae");
    // Without the file the output is still read and dropped, and the pass
    // still waits: a server whose output is never read blocks on it and
    // stops answering.
    if (!out) rud_logMessage(3, "failed to open log file: %s", s.outputPath.c_str());
    // The pass takes the whole interval, appending output as it comes: a
    // server that writes a line per request would otherwise end each wait
    // with the answer to the last probe, and the probes would never pause.
    const int64_t deadline = nowMs() + static_cast<int64_t>(factor) * s.checkInterval * 1000;
    for (;;) {
        const int64_t remaining = deadline - nowMs();
        if (remaining <= 0) break;
        // Without a server (a negative descriptor) poll only waits.
        struct pollfd wait = {s.serverSocket[0], POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(remaining)) <= 0) continue;
        char chunk[512];
        ssize_t got = 0;
        while ((got = recv(s.serverSocket[0], chunk, sizeof chunk - 1, 0)) > 0)
            if (out) std::fwrite(chunk, 1, static_cast<size_t>(got), out);
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The output's end or a broken socket: nothing more this pass.
            struct pollfd none = {-1, 0, 0};
            poll(&none, 1, static_cast<int>(deadline - nowMs() > 0 ? deadline - nowMs() : 0));
        }
        if (out) std::fflush(out);
    }
    if (out) std::fclose(out);
}

void stopOrphanServer() {
    const HuxSettings& s = huxSettings;
    if (!childHeartbeat()) return;
    rud_logMessage(3, "stopcommand is %s", s.stopCommand.c_str());
    runAndWait({s.catalinaHome + "/bin/catalina.sh", "stop"});
    serverChildSleepMs(s.checkInterval * 1000);
    if (childHeartbeat()) {
        rud_logMessage(3, "Cannot shutdown orphan tomcat, exiting");
        std::exit(1);
    }
}

void terminateChild() {
    HuxSettings& s = huxSettings;
    if (s.childPid == 0) {
        stopOrphanServer();
        return;
    }
    const pid_t pid = s.childPid;
    if (kill(pid, 0) != 0) {
        rud_logMessage(3, "OpenProcess() failed, %s", std::strerror(errno));
        return;
    }
    kill(pid, SIGTERM);
    bool ended = reapWithin(pid, kTerminateGraceMs);
    if (!ended) {
        kill(pid, SIGKILL);
        ended = reapWithin(pid, kTerminateGraceMs);
    }
    if (ended)
        rud_logMessage(3, "child process %d is killed", static_cast<int>(pid));
    else
        rud_logMessage(3, "Failed to terminate child process %d", static_cast<int>(pid));
}
