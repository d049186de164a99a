/*
 * Turns an application package's name and type into one index key and back, and reads the shared
 * package index through IndexFile. checkPackageNames has to accept a name and type before
 * packageKey joins them, because splitPackageKey cuts at the first mark it finds. The listing and
 * the lookup both pass over entries whose deleted flag is set.
 */
#include "servers/repositoryService/bax/storage/AppPackageArea.h"

#include "interfaces/repository/AppDplList.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/storage/IndexFile.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "base/VorException.h"

#include <memory>
#include <vector>

namespace bax {

ACE_CString packageArea(const ACE_CString& root) { return pathIn(root, ".global"); }

ACE_CString packageKey(const ACE_CString& name, const ACE_CString& type) {
    return type.length() ? name + TYPE_MARK + type : name;
}

void splitPackageKey(const ACE_CString& key, ACE_CString& name, ACE_CString& type) {
    // For "editor.type_linux" the mark is found at 6 and is 6 characters long, so the name is
    // "editor" and the type starts at 12 with "linux".
    const auto mark = key.find(TYPE_MARK);
    if (mark == ACE_CString::npos) {
        name = key;
        type = "";
        return;
    }
    name = key.substring(0, mark);
    type = key.substring(mark + ACE_OS::strlen(TYPE_MARK));
}

static void checkPart(const ACE_CString& part) {
    checkName(part);
    if (part.find(TYPE_MARK) != ACE_CString::npos) vor::throwError(NAME_REFUSED, "", VOR_LOCATION, {part});
}

void checkPackageNames(const ACE_CString& name, const ACE_CString& type, const ACE_CString* fileName) {
    checkPart(name);
    if (type.length()) checkPart(type);
    if (fileName) checkName(*fileName);
}

void appendPackageList(AppDplList& list, const IndexFile& index, const ACE_CString& consumerId) {
    for (const ACE_CString& key : index.getPackageNameList()) {
        ACE_CString version, fileName, owner;
        int32_t timeAdded = 0, linkCount = 0;
        int64_t size = 0;
        bool removed = false;
        std::vector<ACE_CString> links;
        if (index.getServiceEntryByName(key, version, fileName, timeAdded, owner, removed, size, linkCount, links) != 0)
            continue;
        // A deleted package keeps its line in the index, so the flag has to be tested here.
        if (removed) continue;
        auto entry = std::make_unique<AppDplEntry>();
        splitPackageKey(key, entry->packageName, entry->packageType);
        entry->consumerId = consumerId;
        entry->owner = owner;
        entry->fileName = fileName;
        // The index holds 64 bits but the list carries 32: a size of 5000000000 is listed as
        // 4294967295.
        entry->size = bax::wireSize(size);
        entry->timeAdded = static_cast<ACE_CDR::ULong>(timeAdded);
        list.append(entry.release());
    }
}

bool isPackageKnown(const ACE_CString& root, const ACE_CString& name) {
    const IndexFile index(packageArea(root));
    // The index is read from disk on each call. Stored keys are cut at the first mark before
    // comparing, so "editor" finds "editor.type_linux", while passing the full key finds nothing.
    return index.doesEntryExistAnyOS(name) == 1;
}

}  // namespace bax
