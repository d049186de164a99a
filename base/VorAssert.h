#ifndef COMMON_VORASSERT_H
#define COMMON_VORASSERT_H

namespace vor {
void assertFailed(const char* condition, const char* file, long line);
}

// A soft assertion: logs at ERROR on the root logger and carries on.
#define VOR_ASSERT(condition) \
    do { \
        if (!(condition)) vor::assertFailed(#condition, __FILE__, __LINE__); \
    } while (0)

#endif
