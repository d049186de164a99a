/*
 * Builds the paths that requests use inside the storage tree and refuses names, consumer ids,
 * uploads and directories that break its rules. The path functions only join text and test
 * nothing, so the checks have to run on a name or id before its path is used. A check returns
 * normally when the input passes and throws otherwise. checkNotArea and checkDeletable read the
 * directory itself, so their answer holds only for that moment.
 */
#include "servers/repositoryService/bax/storage/ModuleNames.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "base/TextUtil.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "base/VorException.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

[[noreturn]] void refuse(const ACE_CString& name) { vor::throwError(bax::NAME_REFUSED, "", VOR_LOCATION, {name}); }

// strlen stops at the first NUL while length() counts the whole string, so a difference shows an
// embedded NUL.
bool holdsNul(const ACE_CString& text) { return std::strlen(text.c_str()) != text.length(); }

}  // namespace

namespace bax {

ACE_CString areaPath(const ACE_CString& root, const ACE_CString& consumerId) {
    if (consumerId.length() == 0) return root;
    // "A/B" and "/A/B" lead to the same area, root/A/B.
    return consumerId[0] == '/' ? root + consumerId : root + "/" + consumerId;
}

ACE_CString pathIn(const ACE_CString& directory, const ACE_CString& name) { return directory + "/" + name; }

ACE_CString uploadPath(const ACE_CString& directory, const ACE_CString& fileName) {
    return pathIn(directory, "." + fileName + ".tmp");
}

uint32_t wireSize(int64_t size) {
    return static_cast<uint32_t>(size < 0 ? 0 : size > WIRE_SIZE_LIMIT ? WIRE_SIZE_LIMIT : size);
}

void checkUploadSize(const ACE_CString& temporary, const ACE_CString& fileName) {
    const int64_t size = baxmanagerutils::fileSize(temporary);
    // A file of exactly 4294967295 bytes still passes; one byte more is refused.
    if (size <= WIRE_SIZE_LIMIT) return;
    // Deleted before the throw, which leaves the function and would otherwise keep the oversized
    // upload on disk.
    baxmanagerutils::deleteFile(temporary);
    vor::throwError(PACKAGE_TOO_LARGE, "", VOR_LOCATION,
                    {fileName, toString(static_cast<long long>(size)), toString(static_cast<long long>(WIRE_SIZE_LIMIT))});
}

bool isPlainName(const ACE_CString& name) {
    // The length test guards name[0], and the NUL test has to precede strpbrk, which would stop at
    // a NUL and miss what follows it.
    return name.length() > 0 && name[0] != '.' && name[0] != '-' && !holdsNul(name) &&
           std::strpbrk(name.c_str(), "/\\|\r\n ") == nullptr;
}

void checkName(const ACE_CString& name) {
    if (!isPlainName(name)) refuse(name);
}

void checkConsumerPath(const ACE_CString& consumerId) {
    if (holdsNul(consumerId) || std::strchr(consumerId.c_str(), '\\') != nullptr) refuse(consumerId);
    const char* part = consumerId.c_str();
    while (true) {
        const char* end = std::strchr(part, '/');
        const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
        // Only a component of exactly two dots is refused: "/A/../B" fails, while "/A/..B" passes.
        // Empty components, as in "//", pass too.
        if (length == 2 && part[0] == '.' && part[1] == '.') refuse(consumerId);
        if (!end) break;
        part = end + 1;
    }
}

// Refuses the directory when it holds ".index", or, with subdirectories
// refused too, any directory.
static void checkContents(const ACE_CString& directory, const ACE_CString& moduleName, bool refuseSubdirectories) {
    // The holder closes the listing on every way out, including the exception from refuse.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (!listing) return;
    while (const dirent* entry = readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (std::strcmp(entry->d_name, ".index") == 0) refuse(moduleName);
        if (!refuseSubdirectories) continue;
        struct stat status;
        // lstat looks at the entry itself, so a symbolic link to a directory does not count as a
        // subdirectory.
        if (lstat(pathIn(directory, entry->d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            refuse(moduleName);
    }
}

void checkNotArea(const ACE_CString& directory, const ACE_CString& moduleName) {
    checkContents(directory, moduleName, false);
}

void checkDeletable(const ACE_CString& directory, const ACE_CString& moduleName) {
    checkContents(directory, moduleName, true);
}

}  // namespace bax
