#include "common/logging/LogIndex.h"

#include "common/logging/Logging.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"

#include <ace/ACE.h>

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex indexMutex;
int lockFd = -1;
ACE_CString lockFile;
ACE_CString chosenIndex;

// The lock replaces a named process mutex: its name is the component and the
// hash of the candidate file name.
ACE_CString lockName(const ACE_CString& component, const ACE_CString& candidate) {
    return component + toString(static_cast<unsigned long>(ACE::hash_pjw(candidate.c_str()))) + ".lock";
}

// The lock folder, opened without following a link, when it is this user's.
int openLockFolder(const ACE_CString& folder) {
    if (VorDirectoryCreator::createDirectories(folder) < 0) delete vor::takeLastError();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || status.st_uid != geteuid())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Takes the lock of that name in the folder without waiting: its descriptor,
// or -1 when it is busy or not a plain file of this user's.
int takeLock(int folder, const ACE_CString& name) {
    // A lock file that its last holder removed meanwhile is taken afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat opened, named;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() ||
            flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            return fd;
        close(fd);
    }
    return -1;
}
}  // namespace

namespace vor {

int chooseLogIndex(const ACE_CString& component, const ACE_CString& base, const ACE_CString& lockFolder) {
    std::lock_guard<std::mutex> guard(indexMutex);
    chosenIndex = "0";
    const int folder = openLockFolder(lockFolder);
    if (folder < 0) return 0;
    int chosen = 0;
    for (int i = 1; i <= 999 && chosen == 0; ++i) {
        const ACE_CString name = lockName(component, base + "." + toString(i) + ".log");
        const int fd = takeLock(folder, name);
        if (fd < 0) continue;
        lockFd = fd;
        lockFile = lockFolder + "/" + name;
        chosenIndex = toString(i);
        chosen = i;
    }
    close(folder);
    return chosen;
}

ACE_CString logIndex() {
    std::lock_guard<std::mutex> guard(indexMutex);
    return chosenIndex;
}

ACE_CString logIndexLockFile() {
    std::lock_guard<std::mutex> guard(indexMutex);
    return lockFile;
}

void releaseLogIndex() {
    std::lock_guard<std::mutex> guard(indexMutex);
    if (lockFd < 0) return;
    // Removed while still held, so nobody takes the index on a file that is
    // about to go; a process that dies leaves its file for the next one.
    unlink(lockFile.c_str());
    close(lockFd);
    lockFd = -1;
    lockFile.clear();
}

}  // namespace vor
