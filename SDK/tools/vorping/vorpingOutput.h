#ifndef SDK_TOOLS_VORPING_VORPINGOUTPUT_H
#define SDK_TOOLS_VORPING_VORPINGOUTPUT_H

#include <cstdio>
#include <string>

// Everything the diagnostic client says goes to standard output, a line at a time.
inline void printLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Why a run failed: one line on standard error, after what standard output
// already holds.
inline void printReason(const std::string& reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorping: %s\n", reason.c_str());
    std::fflush(stderr);
}

#endif
