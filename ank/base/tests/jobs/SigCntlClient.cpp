// A signal-control pipe client in a process of its own, for the job
// control tests:
//   SigCntlClient [--as-nobody] request <id> <spared> <code> <argument> <flags>
//     prints the result, and for a usage request "npids npgids S";
//   SigCntlClient [--as-nobody] raw <pipe name> <text>
//     sends the text with its NUL and prints the answer;
//   SigCntlClient serve <marker file>
//     installs a handler of signal 12 that creates the marker file and
//     serves its process pipe for a minute.
#include "ank/base/proc/jobcntl.h"

#include "platform/npipe/npipe.h"
#include "ank/base/proc/proctable.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* g_marker = nullptr;

void createMarker(int signal) {
    if (FILE* file = std::fopen(g_marker, "w")) {
        std::fprintf(file, "%d\n", signal);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0) {
        g_marker = argv[2];
        // The default mark and the failure answer are the same value.
        if (procTableInit_(nullptr) != 0) return 92;
        procSignal_(QRT_SIGUSR1, createMarker);
        for (int i = 0; i < 60; ++i) sleep(1);
        return 0;
    }
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--as-nobody") == 0) {
        passwd* nobody = getpwnam("nobody");
        if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 90;
        ++at;
    }
    if (argc - at == 6 && std::strcmp(argv[at], "request") == 0) {
        JobRusage usage{};
        const int code = std::atoi(argv[at + 3]);
        const int result = sigCntlRequest_(nullptr, std::atoi(argv[at + 1]), std::atoi(argv[at + 2]), code, &usage,
                                           std::atoi(argv[at + 4]), std::atoi(argv[at + 5]));
        std::printf("%d", result);
        if (code == SIGCNTL_USAGE && result == 0) std::printf(" %d %d %d", usage.npids, usage.npgids,
                                                              jobRusagePipeSize_(&usage));
        std::printf("\n");
        return 0;
    }
    if (argc - at == 3 && std::strcmp(argv[at], "raw") == 0) {
        int error = 0;
        const int pipe = npipeOpen_(argv[at + 1], &error);
        if (pipe < 0) {
            std::printf("open failed %d\n", error);
            return 0;
        }
        send(pipe, argv[at + 2], std::strlen(argv[at + 2]) + 1, MSG_NOSIGNAL);
        char answer[65] = "";
        const ssize_t got = recv(pipe, answer, 64, 0);
        if (got > 0) answer[got] = '\0';
        std::printf("%s|%d\n", answer, static_cast<int>(got));
        return 0;
    }
    return 91;
}
