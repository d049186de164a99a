#ifndef SERVERS_TEP_DAEMON_SEARCHPATH_H
#define SERVERS_TEP_DAEMON_SEARCHPATH_H

#include <ace/SString.h>

// Joining the paths the instance manager gives its service processes.
namespace tep {

// first:second, leaving out an empty side: an empty entry in a search path
// would stand for the process's current folder.
ACE_CString joinSearchPath(const ACE_CString& first, const ACE_CString& second);

// folder/name with exactly one "/" between them; the folder alone when name
// is empty or only slashes.
ACE_CString joinPath(const ACE_CString& folder, const ACE_CString& name);

}  // namespace tep

#endif
