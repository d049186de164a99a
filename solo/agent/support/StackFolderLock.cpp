#include "solo/agent/support/StackFolderLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The process id the file names, 0 when it names none.
pid_t readHolder(int fd) {
    char text[32] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && end != text ? static_cast<pid_t>(pid) : 0;
}
}  // namespace

ACE_CString StackFolderLock::pathFor(const ACE_CString& folder) { return folder + "/work/stack.lock"; }

StackFolderLock::Result StackFolderLock::acquire(const ACE_CString& folder) {
    release();
    holder_ = previousHolder_ = 0;
    error_ = 0;
    path_ = pathFor(folder);
    const ACE_CString work = folder + "/work";
    if (::mkdir(work.c_str(), 0755) != 0 && errno != EEXIST) {
        error_ = errno;
        return Result::FAILED;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error_ = errno;
        return Result::FAILED;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason == EWOULDBLOCK) holder_ = readHolder(fd);
        ::close(fd);
        if (reason == EWOULDBLOCK) return Result::HELD;
        error_ = reason;
        return Result::FAILED;
    }
    previousHolder_ = readHolder(fd);
    const std::string line = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        error_ = errno;
        ::close(fd);
        return Result::FAILED;
    }
    fd_ = fd;
    return Result::ACQUIRED;
}

void StackFolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
