#ifndef PROFILE_ISWIMLOOKUPSERVICE_H
#define PROFILE_ISWIMLOOKUPSERVICE_H

#include "profile/ISwapImageManager.h"

#include <ace/SString.h>

#include <cstdint>

// Hands out a persistence manager's block stores by name ("JournalingSessions",
// "JournalingTasks", "JournalingSessionTagConfig"; "PagingTasksInput",
// "PagingTasksOutput", "PagingCommonData").
class ISwimLookupService {
public:
    virtual ~ISwimLookupService() = default;

    // 0 and the store, or a negative code with the thread's last error set.
    // The managers' own lookups log an unknown name and leave no last error.
    virtual int32_t getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& store) = 0;
};

#endif
