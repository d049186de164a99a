#ifndef COMMON_VORUTIL_H
#define COMMON_VORUTIL_H

#include <ace/SString.h>

#include <sys/types.h>

// Host, process, text and path helpers shared by the runtime and the daemons.
namespace vor {

ACE_CString getPidString();
ACE_CString getHostName();
// Empty when the user cannot be determined.
ACE_CString getUserName();

void toLowerCase(ACE_CString& text);
void toUpperCase(ACE_CString& text);
ACE_CString trim(const ACE_CString& text);
// True for a trimmed, non-empty run of digits; the first may be a minus sign.
bool isInteger(const ACE_CString& text);

// A path is absolute when it begins with "/" (Linux), with two backslashes
// (a network path), or names a drive (":\" or ":/").
bool isAbsolutePath(const ACE_CString& path);
// A leading "." makes a path relative; otherwise it is relative when not absolute.
bool isRelativePath(const ACE_CString& path);
bool isReadWritable(const ACE_CString& path);
// Creates the directory (0700) when it is not read-writable, then sets the
// given permission bits; neither step is checked (an existing one is kept).
void makeDirectory(const ACE_CString& path, mode_t permissions);

}  // namespace vor

#endif
