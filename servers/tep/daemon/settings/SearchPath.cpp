#include "SearchPath.h"

namespace tep {

ACE_CString joinSearchPath(const ACE_CString& first, const ACE_CString& second) {
    if (first.length() == 0) return second;
    if (second.length() == 0) return first;
    return first + ":" + second;
}

ACE_CString joinPath(const ACE_CString& folder, const ACE_CString& name) {
    size_t start = 0;
    while (start < name.length() && name[start] == '/')
        ++start;
    if (start == name.length()) return folder;
    size_t end = folder.length();
    while (end > 0 && folder[end - 1] == '/')
        --end;
    return folder.substring(0, end) + "/" + name.substring(start);
}

ACE_CString programPathPart(const ACE_CString& path, unsigned cuts) {
    ACE_CString rest = path;
    for (unsigned cut = 0; cut <= cuts; ++cut) {
        const ACE_CString::size_type slash = rest.rfind('/');
        if (slash == ACE_CString::npos || slash == 0) return ACE_CString();
        if (cut == cuts) return rest.substring(slash + 1);
        rest = rest.substring(0, slash);
    }
    return ACE_CString();
}

ACE_CString serviceSearchPath(const ACE_CString& home, const ACE_CString& version, const ACE_CString& type,
                              const ACE_CString& inherited) {
    const ACE_CString installed = joinPath(joinPath(home, version), type);
    return joinSearchPath(joinPath(installed, "lib64"), joinSearchPath(joinPath(installed, "bin"), inherited));
}

}  // namespace tep
