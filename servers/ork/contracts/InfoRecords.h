#ifndef SERVERS_ORK_INFORECORDS_H
#define SERVERS_ORK_INFORECORDS_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The records of the administration's session and task queries. The fields
// the query answer gives as 32 bits stay 32 bits here; the sources narrow
// times where they fill them.

// One session; the resource manager makes it and the session fills it.
struct SessionInfo {
    uint32_t sessionId = 0;
    ACE_CString state;
    uint32_t priority = 0;
    uint32_t pendTasks = 0;
    uint32_t runTasks = 0;
    uint32_t doneTasks = 0;
    uint32_t errTasks = 0;
    uint32_t cancelTasks = 0;
    int32_t createTime = 0;
    int32_t endTime = 0;
    int32_t numInstances = 0;
    ACE_CString sessionName;
    ACE_CString appName;
    ACE_CString consumer;
    ACE_CString fromHost;
    ACE_CString userName;
    ACE_CString service;
    ACE_CString comment;
    int32_t retryLimit = 0;
    bool failIfTaskFail = false;
    bool recoverable = false;
    ACE_CString persistSessionHistory;
    ACE_CString persistTaskHistory;
    ACE_CString sessionType;
    int32_t lastTaskErrorTime = 0;
    ACE_CString sessionTag;
    int32_t sessionRetryLimit = 0;
    int64_t totNumRerunTask = 0;
    int64_t totTaskRerunTime = 0;
    int64_t totRunTime = 0;
    uint64_t totInputMsgSize = 0;
    uint64_t totOutputMsgSize = 0;
    uint64_t commonDataSize = 0;
    int64_t totTaskWaitTime = 0;
    ACE_CString hostPidPairs;
    // The instances the session holds by host: "<host>|<busy>|<idle>;" for
    // each host, busy ones working for it, idle ones bound with nothing to
    // do (or waiting for their context).
    ACE_CString instanceHosts;
};

// One task; the task makes and fills it.
struct TaskInfo {
    uint32_t taskId = 0;
    ACE_CString state;
    int32_t submitTime = 0;
    int32_t submitTimeUsec = 0;
    int32_t startTime = 0;
    int32_t startTimeUsec = 0;
    int32_t endTime = 0;
    int32_t endTimeUsec = 0;
    // Filled by whoever formats the answer.
    int32_t runTime = 0;
    ACE_CString runHost;
    int32_t siPid = 0;
    int32_t inputMsgSize = 0;
    int32_t outputMsgSize = 0;
    int32_t rerunCount = 0;
    ACE_CString taskTag;
    ACE_CString lastFailureReason;
    ACE_CString comment;
};

typedef std::vector<TaskInfo> TaskInfoList;

#endif
