#include "SDK/tools/vorping/api/WorkloadMap.h"

#include "SDK/tools/vorping/api/ErrorRecords.h"

#include <ace/Guard_T.h>

namespace vorping_api {

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

WorkloadMap* WorkloadMap::instance() { return ACE_Singleton<WorkloadMap, ACE_Recursive_Thread_Mutex>::instance(); }

void WorkloadMap::add(int32_t id, const Ref<VorpingWorkload>& workload) {
    if (!workload) throwGenericFailure("Internal Error: A request was made to add the invalid Workload ID \"%d\"", id);
    Guard guard(lock_);
    entries_[id] = workload;
}

void WorkloadMap::find(int32_t id, Ref<VorpingWorkload>& workload) {
    Guard guard(lock_);
    auto found = entries_.find(id);
    if (found == entries_.end()) throwGenericFailure("Internal Error: An invalid workload ID was communicated: \"%d\".", id);
    workload = found->second;
    // Asked under the registry lock (registry lock before workload lock).
    vp_Error_Info* stored = workload->getStoredError();
    if (stored != nullptr) throw stored;
}

void WorkloadMap::release(int32_t id) {
    Guard guard(lock_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    kelo::KeloSmartPtr<kelo::Session> session = found->second->takeSession();
    entries_.erase(found);
    if (session) {
        try {
            session->close(1);
        } catch (const kelo::KeloException&) {
            // A session the run closed already, or one whose service went.
        }
    }
    session = nullptr;
}

void WorkloadMap::dropConnections() {
    Guard guard(lock_);
    for (auto& entry : entries_) entry.second->dropConnection();
}

}  // namespace vorping_api
