#include "servers/ork/history/WriterSeams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace history {

namespace {

std::mutex seamsLock;
WriterSeams& installed() {
    static WriterSeams seams;
    return seams;
}

WriterSeams current() {
    std::lock_guard<std::mutex> guard(seamsLock);
    return installed();
}

}  // namespace

void setWriterSeams(const WriterSeams& seams) {
    std::lock_guard<std::mutex> guard(seamsLock);
    installed() = seams;
}

time_t now() {
    const WriterSeams seams = current();
    return seams.now ? seams.now() : std::time(nullptr);
}

void pause(unsigned seconds) {
    const WriterSeams seams = current();
    if (seams.pause)
        seams.pause(seconds);
    else
        ::sleep(seconds);
}

int renameWithoutReplacing(const char* from, const char* to) {
    const WriterSeams seams = current();
    if (seams.rename) return seams.rename(from, to);
    // A plain rename would replace a file rolled earlier in the same second.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that flag: a hard link refuses an existing target too.
    if (::link(from, to) != 0) return -1;
    return ::unlink(from);
}

}  // namespace history
