#ifndef PROFILE_STOREFILENAMES_H
#define PROFILE_STOREFILENAMES_H

#include <ace/SString.h>

#include <cstddef>

// How the paging and journaling stores name their files, so that whoever
// writes them and whoever removes them agree. A store's files begin with
// "<application name>.<profile GUID>" followed by the store kind's suffix.
namespace vor {

struct StoreKind {
    const char* name;    // the store's name in the application profile
    const char* suffix;  // what ends the file-name stem
};

// The six kinds, in the order their data is removed.
extern const StoreKind STORE_KINDS[];
extern const size_t STORE_KIND_COUNT;

// a + "." + b
ACE_CString joinName(const ACE_CString& a, const ACE_CString& b);
// The prefix and the kind's suffix; the prefix alone for an unknown kind.
ACE_CString storeFileStem(const ACE_CString& kind, const ACE_CString& prefix);

}  // namespace vor

#endif
