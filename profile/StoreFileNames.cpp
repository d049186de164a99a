#include "profile/StoreFileNames.h"

namespace vor {

const StoreKind STORE_KINDS[] = {
    {"PagingTasksInput", ".task.input.paging"},
    {"PagingCommonData", ".commondata.paging"},
    {"JournalingTasks", ".task.journaling"},
    {"JournalingSessions", ".session.journaling"},
    {"PagingTasksOutput", ".task.output.paging"},
    {"JournalingSessionTagConfig", ".sessiontag.journaling"},
};
const size_t STORE_KIND_COUNT = sizeof(STORE_KINDS) / sizeof(STORE_KINDS[0]);

ACE_CString joinName(const ACE_CString& a, const ACE_CString& b) { return a + "." + b; }

ACE_CString storeFileStem(const ACE_CString& kind, const ACE_CString& prefix) {
    for (size_t i = 0; i < STORE_KIND_COUNT; ++i)
        if (kind == STORE_KINDS[i].name) return prefix + STORE_KINDS[i].suffix;
    return prefix;
}

}  // namespace vor
