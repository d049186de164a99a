#ifndef COMMON_LOGINDEX_H
#define COMMON_LOGINDEX_H

#include <ace/SString.h>

namespace vor {

// Picks the first free index from 1 to 999 for "<base>.<i>.log", holding an
// flock on a lock file per candidate so a process that dies frees its index.
// Returns 0 when every index is busy.
int chooseLogIndex(const ACE_CString& component, const ACE_CString& base);

}  // namespace vor

#endif
