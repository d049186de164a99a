// The library's exported functions. Each working one runs its body in the
// error wrapper: nothing escapes as an exception, and its outputs are set
// only when it succeeds.
#include "SDK/tools/vorping/api/VorpingAPI.h"

#include "SDK/cpp/Client.h"
#include "SDK/tools/vorping/api/ErrorRecords.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorping/api/VorpingWorkload.h"
#include "SDK/tools/vorping/api/WorkerPool.h"
#include "SDK/tools/vorping/api/WorkloadMap.h"

#include <ace/Init_ACE.h>
#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <cstdlib>

using namespace vorping_api;

namespace {

int32_t initialisations = 0;

ACE_Thread_Mutex& initialisationLock() {
    static ACE_Thread_Mutex* lock = new ACE_Thread_Mutex;
    return *lock;
}

void requireArgument(const void* argument) {
    if (argument == nullptr) throwGenericFailure("Internal Error: A required argument was null.");
}

// The registered workload of the id the caller's variable holds.
Ref<VorpingWorkload> lookUp(const int32_t* workloadId) {
    requireArgument(workloadId);
    Ref<VorpingWorkload> workload;
    WorkloadMap::instance()->find(*workloadId, workload);
    return workload;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) vp_Error_Info* vp_initialize(int32_t threadCount, int32_t budget) {
    return runExport("vp_initialize()", [&] {
        ACE_Guard<ACE_Thread_Mutex> guard(initialisationLock());
        // Raised first: a first initialisation that fails part-way is not repeated.
        if (++initialisations != 1) return;
        ACE::init();
        KeloI18n::instance()->init(0, nullptr);
        // The free function stands for the client API factory's initialize.
        kelo::initialize();
        if (VorpingTask::instance().startWorkers(threadCount) < 0) {
            throwGenericFailure("Internal Error: There is an invalid number of threads: \"%d\".", threadCount);
        }
        setMemoryBudget(budget);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_uninitialize(void) {
    return runExport("vp_uninitialize()", [&] {
        ACE_Guard<ACE_Thread_Mutex> guard(initialisationLock());
        if (initialisations == 0) return;
        if (--initialisations != 0) return;
        VorpingTask::instance().stopWorkers();
        // The workloads still registered lose their sessions and connections
        // now, while the client API that made them is there: dropped at
        // process exit they would reach into an uninitialised library.
        WorkloadMap::instance()->dropConnections();
        kelo::uninitialize();
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_createWorkLoad(const vp_Workload_Params* params,
                                                                         int32_t* workloadId) {
    return runExport("vp_createWorkLoad()", [&] {
        requireArgument(params);
        requireArgument(workloadId);
        Ref<VorpingWorkload> workload(new VorpingWorkload);
        const int64_t need = workload->reserve(*params);
        workload->init(*params, need);
        *workloadId = workload->getId();
        workload->connect();
        WorkloadMap::instance()->add(workload->getId(), workload);
        VorpingTask::instance().queueWorkload(workload, workload->getTestType());
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_releaseWorkload(int32_t* workloadId) {
    return runExport("vp_releaseWorkload()", [&] {
        requireArgument(workloadId);
        WorkloadMap::instance()->release(*workloadId);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_getProgress(int32_t* workloadId, vp_Progress* progress) {
    return runExport("vp_getProgress()", [&] {
        requireArgument(progress);
        lookUp(workloadId)->getProgress(*progress);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_getNextTaskResult(int32_t* workloadId, int32_t maximum,
                                                                            vp_Task_Result** results, int32_t* count) {
    return runExport("vp_getNextTaskResult()", [&] {
        requireArgument(results);
        requireArgument(count);
        lookUp(workloadId)->getNextResults(maximum, results, count);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_getMetrics(int32_t* workloadId, vp_Workload_Metrics* metrics) {
    return runExport("vp_getMetrics()", [&] {
        requireArgument(metrics);
        lookUp(workloadId)->getMetrics(*metrics);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_getAssociatedMetricsResults(int32_t* workloadId,
                                                                                      int32_t metric,
                                                                                      vp_Task_Result** result) {
    return runExport("vp_getAssociatedMetricsResults()", [&] {
        requireArgument(result);
        lookUp(workloadId)->getAssociatedResult(metric, result);
    });
}

__attribute__((visibility("default"))) vp_Error_Info* vp_getSessionInfo(int32_t* workloadId, vp_Session_Info** info) {
    return runExport("vp_getSessionInfo()", [&] {
        requireArgument(info);
        Ref<VorpingWorkload> workload = lookUp(workloadId);
        vp_Session_Info* record = static_cast<vp_Session_Info*>(std::calloc(1, sizeof(vp_Session_Info)));
        if (record == nullptr) throwOutOfMemory();
        // The text stays the workload's.
        record->sessionId = const_cast<char*>(workload->getSessionId().c_str());
        *info = record;
    });
}

__attribute__((visibility("default"))) void vp_freeErrorInfo(vp_Error_Info** error) {
    if (error == nullptr || *error == nullptr) return;
    if (!isOutOfMemoryRecord(*error)) {
        std::free((*error)->message);
        std::free(*error);
    }
    *error = nullptr;
}

__attribute__((visibility("default"))) void vp_freeTaskResults(vp_Task_Result** results) {
    if (results == nullptr || *results == nullptr) return;
    for (vp_Task_Result* entry = *results; entry->taskId != nullptr; ++entry) {
        std::free(entry->taskId);
        std::free(entry->computeHost);
    }
    std::free(*results);
    *results = nullptr;
}

__attribute__((visibility("default"))) void vp_freeSessionInfo(vp_Session_Info** info) {
    if (info == nullptr || *info == nullptr || (*info)->sessionId == nullptr) return;
    std::free(*info);
    *info = nullptr;
}

__attribute__((visibility("default"))) void vp_freeWorkloadMetrics(vp_Workload_Metrics metrics) {
    std::free(metrics.startTime);
    std::free(metrics.endTime);
}

}  // extern "C"
