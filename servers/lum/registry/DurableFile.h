#ifndef SERVERS_LUM_DURABLEFILE_H
#define SERVERS_LUM_DURABLEFILE_H

#include <ace/SString.h>

// Replacing a file so that a crash leaves either the old or the new content:
// write a temporary file in the target's directory (mode 0600), sync it,
// rename it over the target and sync the directory. Both return 0, or -1
// with errno set and the temporary file removed.
namespace lum {

int writeDurably(const ACE_CString& directory, const ACE_CString& fileName, const ACE_CString& temporaryName,
                 const char* data, size_t length);
// Renames the source over <directory>/<fileName>; across file systems the
// content is copied durably (through temporaryName) and the source removed.
int moveDurably(const ACE_CString& source, const ACE_CString& directory, const ACE_CString& fileName,
                const ACE_CString& temporaryName);
// The system's text for the error number.
ACE_CString reasonText(int error);

}  // namespace lum

#endif
