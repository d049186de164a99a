#ifndef SERVERS_ORK_ORKTASK_H
#define SERVERS_ORK_ORKTASK_H

#include "ITask.h"
#include "OrkFrontEndTypes.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <mutex>

class ISSN;

// One client task: its input, state, ids, times and rerun bookkeeping.
class Task : public ITask {
public:
    // A submitted task: takes the submission's input over (its pointer is
    // left null) and copies its first "taskTag" value. The input must be
    // present. The trailing flag has no effect.
    Task(TaskSubmission* input, const Ref<ISSN>& session, int32_t pagingMode, int32_t flag);
    ~Task() override;

    void setId(VorTaskId id) override;
    void setStartTime(const ACE_Time_Value& time) override;
    void addRunHost(const ACE_CString& host) override;
    void setSiPid(int32_t pid) override;
    void setState(TaskState state) override;
    void incrementRerunCount() override;
    void setRerunPending(bool pending) override;
    TaskState getState() override;
    uint32_t getRerunCount() override;
    VorTaskId getId() override;
    bool isError() override;
    void getTaskInfo(IVorFilter* filter, TaskInfoList& records) override;
    void resetForRerun() override;
    void pinInput() override;
    ACE_Time_Value getStartTime() override;
    ACE_Time_Value getSubmitTime() override;
    bool hasStarted() override;
    bool isRerunPending() override;

private:
    void changeState(TaskState state);

    ACE_CString m_runHost;
    uint32_t m_rerunCount;
    VorTaskId m_taskId;
    uint32_t m_sessionId;
    int32_t m_siPid;
    int32_t m_inputMsgSize;
    int32_t m_outputMsgSize;
    ACE_Time_Value m_submitTime;
    ACE_Time_Value m_startTime;
    ACE_Time_Value m_endTime;
    std::atomic<bool> m_started;
    bool m_rerunPending;
    TaskState m_state;
    int32_t m_pagingMode;
    ACE_Message_Block* m_input;
    Ref<ISSN> m_session;
    bool m_inputPinned;
    ACE_CString m_taskTag;
    ACE_CString m_lastFailureReason;
    ACE_CString m_comment;
    std::recursive_mutex m_lock;
};

#endif
