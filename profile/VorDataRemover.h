#ifndef PROFILE_VORDATAREMOVER_H
#define PROFILE_VORDATAREMOVER_H

#include "profile/IApplicationProfile.h"
#include "base/Referable.h"

#include <cstdint>

// Deletes an application's paging and journaling files, store kind by store
// kind, from the directories its profile names. Only files whose names begin
// with the application's stem for that kind are touched.
class VorDataRemover {
public:
    virtual ~VorDataRemover() = default;

    // 0, or the profile's error code (the kinds after the failing one are left
    // alone; the error stays as the thread's last error). A missing directory
    // or a file that could not be deleted is no error: allRemoved tells it.
    int32_t removeData(const Ref<IApplicationProfile>& profile, bool& allRemoved);
};

#endif
