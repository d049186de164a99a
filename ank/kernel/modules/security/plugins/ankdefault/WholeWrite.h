#ifndef ANKDEFAULT_WHOLEWRITE_H
#define ANKDEFAULT_WHOLEWRITE_H

// Writes every byte or reports failure: the users file and the credential
// cache are written whole or not at all.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace ankdefault {

inline bool writeAll(int fd, const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        ssize_t count = ::write(fd, bytes + done, length - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace ankdefault

#endif
