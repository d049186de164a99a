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

}  // namespace tep
