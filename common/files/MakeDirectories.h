#ifndef COMMON_MAKEDIRECTORIES_H
#define COMMON_MAKEDIRECTORIES_H

#include <ace/SString.h>

namespace vor {

// Creates every missing directory of the path with mode 0700
// (VorDirectoryCreator::createDirectories) and sets the path's own mode to
// 0700. Throws the creator's error (0x8900ea62: path, system error text) as
// a VorException when the path cannot be made or used. The owner is not used.
void makeDirectories(const ACE_CString& path, const ACE_CString& owner = ACE_CString());

}  // namespace vor

#endif
