/*
 * Replaces files by way of a temporary file beside the target, and moves files by rename, with a
 * copy as the way across file systems. writeDurably() does the replacing, and moveDurably() falls
 * back on it with the content it read from the source. Failures travel in errno, so the helpers
 * that close or unlink on the way out restore it. Calls sharing a directory and temporary name
 * share one temporary file and must not overlap.
 */
#include "DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int syncDirectory(const ACE_CString& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    // close() may change errno, so the value left by fsync() is put back for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

// Removes the file and keeps errno as it was.
void discard(const ACE_CString& path) {
    const int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

// write() may accept only part of the data: of 100 bytes with 60 written, the next round offers
// the last 40.
bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool readWhole(const ACE_CString& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file and counts as success, also for an empty file; a negative
        // result is a real error.
        if (got <= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return got == 0;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

namespace lum {

int writeDurably(const ACE_CString& directory, const ACE_CString& fileName, const ACE_CString& temporaryName,
                 const char* data, size_t length) {
    const ACE_CString temporary = directory + "/" + temporaryName;
    const ACE_CString target = directory + "/" + fileName;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const bool written = writeAll(fd, data, length) && ::fsync(fd) == 0;
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // When only close() failed, errno already holds its reason and must not be overwritten.
        if (!written) errno = saved;
        discard(temporary);
        return -1;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        discard(temporary);
        return -1;
    }
    // The new content is in place; a failed directory sync cannot undo that.
    syncDirectory(directory);
    return 0;
}

int moveDurably(const ACE_CString& source, const ACE_CString& directory, const ACE_CString& fileName,
                const ACE_CString& temporaryName) {
    const ACE_CString target = directory + "/" + fileName;
    if (::rename(source.c_str(), target.c_str()) == 0) {
        syncDirectory(directory);
        return 0;
    }
    // Only a move between file systems is worth copying; other errors go straight to the caller.
    if (errno != EXDEV) return -1;
    std::string content;
    if (!readWhole(source, content)) return -1;
    if (writeDurably(directory, fileName, temporaryName, content.data(), content.size()) != 0) return -1;
    // The source goes last, so a crash before this leaves both files and loses nothing.
    return ::unlink(source.c_str());
}

ACE_CString reasonText(int error) {
    char buffer[256];
    // The GNU strerror_r may return a text outside the buffer, so its result is used, and copied
    // before the buffer ends.
    return ACE_CString(strerror_r(error, buffer, sizeof buffer));
}

}  // namespace lum
