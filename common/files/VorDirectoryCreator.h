#ifndef COMMON_VORDIRECTORYCREATOR_H
#define COMMON_VORDIRECTORYCREATOR_H

#include <ace/SString.h>

#include <cstdint>
#include <sys/types.h>

// Creates every missing directory of a path ("/" separates parts). Only the
// final check of the whole path (a directory this process may read and
// write) decides success; the result is 0 or an error
// code with the error kept as the thread's last error.
class VorDirectoryCreator {
public:
    // Each directory is made 0700 (its owner's alone); the mode argument is not used.
    static int32_t createDirectories(const ACE_CString& path, mode_t unusedMode = 0);
    // Each directory gets the given mode; failures carry the common runtime's code.
    static int32_t createDirectoriesBackslash(const ACE_CString& path, mode_t mode);
};

#endif
