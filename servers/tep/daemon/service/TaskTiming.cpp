#include "servers/tep/daemon/service/TaskTiming.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace tep {

// Written without a formatted print: every task has one. Most tasks end in
// the second they started, and the end then repeats the start's digits.
std::array<char, 72> taskTimingText(int64_t start, int64_t end, uint64_t elapsed) {
    std::array<char, 72> text{};
    char* at = text.data();
    char* const last = text.data() + text.size() - 1;
    at = std::to_chars(at, last, start).ptr;
    const size_t startLength = static_cast<size_t>(at - text.data());
    *at++ = ' ';
    if (end == start) {
        std::memcpy(at, text.data(), startLength);
        at += startLength;
    } else {
        at = std::to_chars(at, last, end).ptr;
    }
    *at++ = ' ';
    at = std::to_chars(at, last, elapsed).ptr;
    *at = '\0';
    return text;
}

}  // namespace tep
