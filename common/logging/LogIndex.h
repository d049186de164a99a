#ifndef COMMON_LOGINDEX_H
#define COMMON_LOGINDEX_H

#include <ace/SString.h>

namespace vor {

// Picks the first free index from 1 to 999 for "<base>.<i>.log", holding an
// flock on a lock file per candidate so a process that dies frees its index.
// The lock files live in lockFolder (made 0700 when missing; the stack's
// work/locks), are mode 0600, and are opened without following a link: a
// link or another user's file at a lock's path makes that index busy.
// Returns 0 when every index is busy.
int chooseLogIndex(const ACE_CString& component, const ACE_CString& base, const ACE_CString& lockFolder);

// The lock file of the index held, "" when none.
ACE_CString logIndexLockFile();

}  // namespace vor

#endif
