/*
 * Throws the creator's stored error on failure, then sets the path's own mode without reporting a
 * failing chmod.
 */
#include "common/files/MakeDirectories.h"

#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"

#include <sys/stat.h>

namespace vor {

void makeDirectories(const ACE_CString& path, const ACE_CString&) {
    if (VorDirectoryCreator::createDirectories(path) < 0) rethrowError(takeLastError());
    (void)::chmod(path.c_str(), 0700);
}

}  // namespace vor
