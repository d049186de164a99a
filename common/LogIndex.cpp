/*
 * Claims a log number by trying a non-blocking flock on one lock file per candidate, and keeps the
 * descriptor open, since closing it gives the lock up. The descriptor and the chosen number are
 * shared under one mutex.
 */
#include "LogIndex.h"

#include "Logging.h"
#include "TextUtil.h"

#include <ace/ACE.h>

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::mutex indexMutex;
int lockFd = -1;
ACE_CString chosenIndex;

// The lock replaces a named process mutex: its name is the component and the
// hash of the candidate file name, in the system's temporary folder.
ACE_CString lockPath(const ACE_CString& component, const ACE_CString& candidate) {
    const char* tmp = std::getenv("TMPDIR");
    ACE_CString path(tmp && *tmp ? tmp : "/tmp");
    path += "/";
    path += component;
    path += toString(static_cast<unsigned long>(ACE::hash_pjw(candidate.c_str())));
    path += ".lock";
    return path;
}
}  // namespace

namespace vor {

int chooseLogIndex(const ACE_CString& component, const ACE_CString& base) {
    std::lock_guard<std::mutex> guard(indexMutex);
    for (int i = 1; i <= 999; ++i) {
        ACE_CString candidate = base + "." + toString(i) + ".log";
        // Without O_CLOEXEC a program started from here would inherit the descriptor and could
        // hold the lock after this process ended.
        int fd = open(lockPath(component, candidate).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A lock file that cannot be opened is passed over like a busy one.
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd = fd;
            chosenIndex = toString(i);
            return i;
        }
        close(fd);
    }
    chosenIndex = "0";
    return 0;
}

ACE_CString logIndex() {
    std::lock_guard<std::mutex> guard(indexMutex);
    return chosenIndex;
}

// The chosen number stays readable after the release.
void releaseLogIndex() {
    std::lock_guard<std::mutex> guard(indexMutex);
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}

}  // namespace vor
