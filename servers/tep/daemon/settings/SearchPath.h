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

// The path part that is left last after cutting the path at its last "/"
// `cuts` times: 3 gives "4.0" and 2 gives "linux" for
// <root>/4.0/linux/bin/tep. Empty when a cut or the final part finds no
// "/", or finds it at position 0.
ACE_CString programPathPart(const ACE_CString& path, unsigned cuts);

// The program search path of service processes:
// <home>/<version>/<type>/lib64, <home>/<version>/<type>/bin, then the
// inherited path, joined by ":".
ACE_CString serviceSearchPath(const ACE_CString& home, const ACE_CString& version, const ACE_CString& type,
                              const ACE_CString& inherited);

}  // namespace tep

#endif
