#ifndef SDK_TOOLS_VORPING_VORPINGOUTPUT_H
#define SDK_TOOLS_VORPING_VORPINGOUTPUT_H

#include <cstdio>
#include <string>

// Everything the diagnostic client says goes to standard output, a line at a time.
inline void printLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

#endif
