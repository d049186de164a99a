#ifndef BAX_APPPACKAGEAREA_H
#define BAX_APPPACKAGEAREA_H

#include <ace/SString.h>

class AppDplList;
class IndexFile;

// The area of application packages: one folder ".global" under the storage
// root, shared by all consumers, with one index. A package of a type is
// stored under the key "<name>.type_<type>", a package without type under
// its name.
namespace bax {

constexpr const char* TYPE_MARK = ".type_";

ACE_CString packageArea(const ACE_CString& root);
ACE_CString packageKey(const ACE_CString& name, const ACE_CString& type);
// Splits a key at its first ".type_"; a key without it has an empty type.
void splitPackageKey(const ACE_CString& key, ACE_CString& name, ACE_CString& type);

// A package name, a non-empty type and a file name are each one plain name
// (ModuleNames.h), and neither name nor type holds ".type_", which would
// make the key split elsewhere. Raises NAME_REFUSED (85069, the name).
void checkPackageNames(const ACE_CString& name, const ACE_CString& type, const ACE_CString* fileName = nullptr);

// Appends every live entry of the index in index order, each with the
// given consumer id.
void appendPackageList(AppDplList& list, const IndexFile& index, const ACE_CString& consumerId);

// Whether the index holds a live package of the name, typed or not.
bool isPackageKnown(const ACE_CString& root, const ACE_CString& name);

}  // namespace bax

#endif
