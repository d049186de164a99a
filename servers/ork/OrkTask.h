#ifndef SERVERS_ORK_ORKTASK_H
#define SERVERS_ORK_ORKTASK_H

#include "ITask.h"
#include "OrkFrontEndTypes.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <mutex>

class ISSN;

// One client task: its input and output, state, ids, times and rerun
// bookkeeping. In this form its messages stay in memory: paging, the journal
// record and the history row are not written yet.
class Task : public ITask {
public:
    // A submitted task: takes the submission's input over (its pointer is
    // left null) and copies its first "taskTag" value. The input must be
    // present. The trailing flag has no effect.
    Task(TaskSubmission* input, const Ref<ISSN>& session, int32_t pagingMode, int32_t flag);
    // A task rebuilt from its journal record at the location.
    explicit Task(int64_t journalId);
    ~Task() override;

    int32_t onPage(ISwimLookupService* lookup) override;
    int32_t onRetrievePage(ISwimLookupService* lookup) override;
    int32_t onRemovePage(ISwimLookupService* lookup) override;
    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onLogHistory(const Ref<IHistoryLogger>& logger) override;
    // "task".
    int32_t getHistoryTableName(ACE_CString& tableName) override;

    void setId(VorTaskId id) override;
    void setStartTime(const ACE_Time_Value& time) override;
    void setEndTime(const ACE_Time_Value& time) override;
    void addRunHost(const ACE_CString& host) override;
    void setSiPid(int32_t pid) override;
    void setOutput(ACE_Message_Block* output) override;
    void setState(TaskState state) override;
    void incrementRerunCount() override;
    void confirmResult() override;
    void setSession(const Ref<ISSN>& session) override;
    void setSdkContext(const ACE_CString& context) override;
    void setLastFailureReason(const ACE_CString& reason) override;
    void setRerunPending(bool pending) override;
    TaskState getState() override;
    uint32_t getRerunCount() override;
    ACE_Message_Block* getOutput() override;
    VorTaskId getId() override;
    Ref<ISSN> getSession() override;
    bool isError() override;
    void getTaskInfo(IVorFilter* filter, TaskInfoList& records) override;
    bool isComplete() override;
    bool isJournaled() override;
    bool isRemoved() override;
    void resetForRerun() override;
    void pinInput() override;
    void discard() override;
    int64_t getInputPageId() override;
    int64_t getOutputPageId() override;
    ACE_CString getSdkContext() override;
    ACE_Time_Value getStartTime() override;
    ACE_Time_Value getSubmitTime() override;
    bool hasStarted() override;
    bool isRerunPending() override;

private:
    void changeState(TaskState state);

    ACE_CString m_runHost;
    int64_t m_inputPageId;
    int64_t m_outputPageId;
    int64_t m_journalId;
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
    ACE_Message_Block* m_output;
    Ref<ISSN> m_session;
    bool m_resultConfirmed;
    bool m_inputPinned;
    bool m_removed;
    ACE_CString m_sdkContext;
    ACE_CString m_taskTag;
    ACE_CString m_lastFailureReason;
    ACE_CString m_comment;
    std::recursive_mutex m_lock;
};

#endif
