#include "common/files/VorDirectoryCreator.h"

#include "base/VorException.h"
#include "base/VorUtil.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// The path's directories cannot be made or used.
constexpr int32_t DIRECTORY_FAILED_SESSION_MANAGER = static_cast<int32_t>(0x8900ea62);
constexpr int32_t DIRECTORY_FAILED_COMMON = static_cast<int32_t>(0x8d00ea62);

// Walks the path from index 1 and makes each prefix up to a "/", then the whole path.
int32_t createAll(const ACE_CString& path, mode_t mode, int32_t failureCode) {
    return VOR_GUARDED([&]() -> int32_t {
        size_t length = path.length();
        size_t index = 1;
        // The walk starts behind the first character, so a one-character path is made here.
        if (length == 1) vor::makeDirectory(path, mode);
        while (index < length) {
            if (index == length - 1) {
                vor::makeDirectory(path, mode);
                break;
            }
            size_t separator = path.find('/', index);
            if (separator == ACE_CString::npos) {
                vor::makeDirectory(path, mode);
                break;
            }
            vor::makeDirectory(path.substring(0, separator), mode);
            index = separator + 1;
        }
        if (!vor::isReadWritable(path))
            vor::throwError(failureCode, "", VOR_LOCATION, vor::ArgList{path, ACE_CString(std::strerror(errno))});
        // A file of that name is readable and writable too, but no directory.
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            vor::throwError(failureCode, "", VOR_LOCATION, vor::ArgList{path, ACE_CString(std::strerror(ENOTDIR))});
        return 0;
    });
}
}  // namespace

int32_t VorDirectoryCreator::createDirectories(const ACE_CString& path, mode_t) {
    return createAll(path, 0700, DIRECTORY_FAILED_SESSION_MANAGER);
}

int32_t VorDirectoryCreator::createDirectoriesBackslash(const ACE_CString& path, mode_t mode) {
    return createAll(path, mode, DIRECTORY_FAILED_COMMON);
}
