#ifndef VORPING_API_H
#define VORPING_API_H

/* The diagnostic workload library: runs diagnostic workloads against an
 * application for another program. Every working function returns null on
 * success or an error record that the caller releases with
 * vp_freeErrorInfo; every record the library allocates is released with its
 * free function, never by the caller itself. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vp_Error_Info {
    int32_t code;
    char* message;
} vp_Error_Info;

typedef struct vp_Workload_Params {
    char* sessionTag;
    char* taskTag;
    char* appName; /* null: "vorping4.0" */
    char* sessionTypeName; /* used when testType is 0 */
    char* userName;
    char* password;
    int32_t inputSize;
    int32_t outputSize;
    int32_t runTime; /* milliseconds per task */
    int32_t commonDataSize;
    int32_t numberOfTasks;
    int32_t efficiencyScale;
    unsigned char consumeCpu;
    int32_t testType; /* 0 submission, 1 efficiency, 2 latency */
    int32_t sessionTypeId; /* used when testType is not 0 */
    unsigned char logTaskInfo;
} vp_Workload_Params;

typedef struct vp_Progress {
    int32_t numberOfTasks;
    int32_t submitted;
    int32_t completed;
} vp_Progress;

/* Times in milliseconds; -1.0 for a metric not (yet) computed. */
typedef struct vp_Workload_Metrics {
    double cpuEfficiency;
    double minLatency;
    double maxLatency;
    double averageLatency;
    double minRoundTrip;
    double maxRoundTrip;
    double averageRoundTrip;
    char* startTime;
    char* endTime;
    double submissionRate;
    double averageProcessingTime;
    double elapsedTime;
} vp_Workload_Metrics;

/* Arrays of results end with an entry whose fields are all zero. */
typedef struct vp_Task_Result {
    char* taskId;
    double processingTime;
    double taskLatency;
    double roundTrip;
    char* computeHost;
    int32_t servicePid;
} vp_Task_Result;

typedef struct vp_Session_Info {
    char* sessionId; /* belongs to the workload */
} vp_Session_Info;

/* Metric numbers of vp_getAssociatedMetricsResults. */
typedef enum VorpingMetric {
    VP_MIN_LATENCY = 0,
    VP_MAX_LATENCY = 1,
    VP_MIN_ROUNDTRIP = 2,
    VP_MAX_ROUNDTRIP = 3
} VorpingMetric;

vp_Error_Info* vp_initialize(int32_t threadCount, int32_t memoryBudget);
vp_Error_Info* vp_uninitialize(void);
vp_Error_Info* vp_createWorkLoad(const vp_Workload_Params* params, int32_t* workloadId);
vp_Error_Info* vp_releaseWorkload(int32_t* workloadId);
vp_Error_Info* vp_getProgress(int32_t* workloadId, vp_Progress* progress);
vp_Error_Info* vp_getNextTaskResult(int32_t* workloadId, int32_t maximum, vp_Task_Result** results, int32_t* count);
vp_Error_Info* vp_getMetrics(int32_t* workloadId, vp_Workload_Metrics* metrics);
vp_Error_Info* vp_getAssociatedMetricsResults(int32_t* workloadId, int32_t metric, vp_Task_Result** result);
vp_Error_Info* vp_getSessionInfo(int32_t* workloadId, vp_Session_Info** info);
void vp_freeErrorInfo(vp_Error_Info** error);
void vp_freeTaskResults(vp_Task_Result** results);
void vp_freeSessionInfo(vp_Session_Info** info);
void vp_freeWorkloadMetrics(vp_Workload_Metrics metrics);

#ifdef __cplusplus
}
#endif

#endif
