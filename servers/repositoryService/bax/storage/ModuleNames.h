#ifndef BAX_MODULENAMES_H
#define BAX_MODULENAMES_H

#include <ace/SString.h>

#include <cstdint>

// Where module requests touch the storage tree, and the rules that keep a
// request inside its own area. Every check raises NAME_REFUSED (85069, the
// name) through a VorException.
namespace bax {

// The storage area of a consumer id: the root itself for the empty id, else
// the root with the id below it ("/A/B" -> root/A/B).
ACE_CString areaPath(const ACE_CString& root, const ACE_CString& consumerId);
// The path of a name inside a directory.
ACE_CString pathIn(const ACE_CString& directory, const ACE_CString& name);
// Where an upload of the file collects its chunks until the last one: a name
// beginning with "." that no stored file can have (see checkName), so that a
// half-uploaded file is never taken for the stored one.
ACE_CString uploadPath(const ACE_CString& directory, const ACE_CString& fileName);

// The largest package file the package and module lists can carry: their
// size fields are 32 bits wide. The index keeps sizes in 64 bits.
constexpr int64_t WIRE_SIZE_LIMIT = 4294967295LL;
// A stored size as the lists carry it (an older larger file shows the limit).
uint32_t wireSize(int64_t size);
// An upload that has grown past WIRE_SIZE_LIMIT is deleted and refused with
// PACKAGE_TOO_LARGE (85070: file name, size, limit).
void checkUploadSize(const ACE_CString& temporary, const ACE_CString& fileName);

// Whether the name keeps the rule of checkName.
bool isPlainName(const ACE_CString& name);
// A module or file name is one plain path component that also fits an index
// line: not empty; not beginning with "." or "-"; without "/", "\", "|",
// CR, LF, NUL or a blank.
void checkName(const ACE_CString& name);
// A consumer id stays below the root: no ".." component, no "\" or NUL.
void checkConsumerPath(const ACE_CString& consumerId);
// A module directory that is a storage area itself (it holds ".index") is
// never written into; a missing directory passes.
void checkNotArea(const ACE_CString& directory, const ACE_CString& moduleName);
// A module directory that is a storage area or holds a subdirectory (areas
// below it) is never replaced or deleted; a missing directory passes.
void checkDeletable(const ACE_CString& directory, const ACE_CString& moduleName);

}  // namespace bax

#endif
