// Directory walks of baxmanagerutils: finding a package's file and removing
// a package's tree.
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include "servers/repositoryService/bax/storage/BaxFileSupport.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"
#include "common/logging/VorTraceDebugger.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace baxmanagerutils {

namespace {

// The directory's entry names in listing order, without "." and "..";
// false when it cannot be listed. With noFollow a symbolic link in the
// directory's own place is not listed through (the open fails).
bool listDirectory(const ACE_CString& directory, bool noFollow, std::vector<std::string>& names,
                   struct stat* opened = nullptr) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) return false;
    if (opened && ::fstat(fd, opened) != 0) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

const char* const DELETE_DIR_SCOPE = "baxmanagerutils::deleteDir()";

void logFailedRemoval(const ACE_CString& path, int lastError) {
    support::logFailure(DELETE_DIR_SCOPE, std::string("Delete subtree failed: ") + path.c_str() +
                                              ". Last error is: " + std::to_string(lastError));
}

// The removal of one tree, each level logging its own failure; device is
// the file system the walk stays on. False when something stayed, with
// lastError the system error of the last failure.
bool removeTree(const ACE_CString& path, dev_t device, int& lastError) {
    std::vector<std::string> names;
    struct stat self;
    if (!listDirectory(path, true, names, &self)) {
        lastError = errno;
        logFailedRemoval(path, lastError);
        return false;
    }
    if (self.st_dev != device) {
        // A mount point: its contents belong to another file system.
        lastError = EXDEV;
        logFailedRemoval(path, lastError);
        return false;
    }
    bool whole = true;
    for (const std::string& name : names) {
        ACE_CString entryPath = path + "/" + name.c_str();
        struct stat info;
        if (::lstat(entryPath.c_str(), &info) != 0) {
            lastError = errno;
            whole = false;
            continue;
        }
        // Mend: entries are examined with lstat, so a link to a directory is
        // removed as a link below and its target is never entered.
        if (S_ISDIR(info.st_mode)) {
            if (!removeTree(entryPath, device, lastError)) whole = false;
            continue;
        }
        // Linux adaptation: no attribute reset; removal needs no write
        // permission on the file itself.
        VorFileCache::instance()->closeFile(entryPath);
        if (::unlink(entryPath.c_str()) != 0) {
            lastError = errno;
            whole = false;
        }
    }
    if (whole) {
        if (::rmdir(path.c_str()) == 0) return true;
        lastError = errno;
    }
    logFailedRemoval(path, lastError);
    return false;
}

}  // namespace

int findFile(const ACE_CString& directory, ACE_CString& name) {
    VorTraceDebugger trace(support::logger(), "baxmanagerutils::findFile()");
    name = "";
    std::vector<std::string> names;
    if (!listDirectory(directory, false, names)) return -1;
    for (const std::string& entry : names) {
        if (entry.empty() || entry[0] == '.') continue;
        struct stat info;
        ACE_CString entryPath = directory + "/" + entry.c_str();
        if (::lstat(entryPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            name = entry.c_str();
            return 0;
        }
    }
    return -1;
}

int deleteDir(const ACE_CString& path) {
    VorTraceDebugger trace(support::logger(), DELETE_DIR_SCOPE);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return 1;
    int lastError = 0;
    if (!S_ISLNK(info.st_mode)) return removeTree(path, info.st_dev, lastError) ? 0 : -1;
    // The path itself is a link: it goes, its target stays.
    if (::unlink(path.c_str()) == 0) return 0;
    logFailedRemoval(path, errno);
    return -1;
}

}  // namespace baxmanagerutils
