#ifndef VORPING_API_WORKLOADMAP_H
#define VORPING_API_WORKLOADMAP_H

#include "base/Referable.h"
#include "SDK/tools/vorping/api/VorpingWorkload.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Singleton.h>

#include <cstdint>
#include <map>

namespace vorping_api {

// The process's registered workloads by id.
class WorkloadMap {
public:
    static WorkloadMap* instance();

    void add(int32_t id, const Ref<VorpingWorkload>& workload);
    // Refuses an unknown id; a workload whose run failed gives its error.
    void find(int32_t id, Ref<VorpingWorkload>& workload);
    // Closes the session and forgets the workload; an unknown id is ignored.
    void release(int32_t id);
    // Before the client API goes: every registered workload's session and
    // connection are closed and dropped; the workloads stay for queries.
    void dropConnections();

private:
    friend class ACE_Singleton<WorkloadMap, ACE_Recursive_Thread_Mutex>;
    WorkloadMap() = default;

    std::map<int32_t, Ref<VorpingWorkload>> entries_;
    ACE_Recursive_Thread_Mutex lock_;
};

}  // namespace vorping_api

#endif
