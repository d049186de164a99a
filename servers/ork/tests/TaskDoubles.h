#ifndef SERVERS_ORK_TESTS_TASKDOUBLES_H
#define SERVERS_ORK_TESTS_TASKDOUBLES_H

// Doubles of a task's neighbours: a session that answers what a task asks of
// it with a recording paging manager (a test thread serves its requests as
// the paging worker), and the task page stores with their lookup. And
// TaskTestAccess, which reads what a task keeps to itself.

#include "servers/ork/contracts/ISSN.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/sessions/OrkTask.h"
#include "profile/PagingAttributes.h"
#include "profile/tests/RecordingJournal.h"
#include "servers/ork/tests/RecordingPager.h"
#include "base/VorException.h"
#include "servers/ork/sessions/StoreWriteHealth.h"
#include "common/logging/WarningPace.h"

#include <ace/Message_Block.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tasktest {

// A message block holding the text.
inline ACE_Message_Block* blockOf(const std::string& text) {
    ACE_Message_Block* block = new ACE_Message_Block(text.size() + 1);
    block->copy(text.data(), text.size());
    return block;
}

// The bytes of a chain.
inline std::string bytesOf(const ACE_Message_Block* block) {
    std::string bytes;
    for (; block; block = block->cont()) bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

// The bytes of a block the caller owns, which is released; "<none>" for null.
inline std::string takeBytes(ACE_Message_Block* block) {
    if (!block) return "<none>";
    std::string bytes = bytesOf(block);
    block->release();
    return bytes;
}

// A page store in memory: pages by id from 7 up. Failures of each kind can
// be set; a failed call leaves its error as the thread's last error.
class PageStore : public ISwapImageManager {
public:
    int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                  uint64_t& handle) override {
        std::lock_guard<std::mutex> guard(lock_);
        handle = NO_ENTRY;
        if (writeResult < 0) return fail(writeResult);
        handle = nextPage_++;
        pages[handle] = bytesOf(message).substr(0, length);
        PagingAttributes copy(attributes);
        words.push_back(copy.encode());
        return 0;
    }
    int32_t read(uint64_t handle, ACE_Message_Block** msg, const ACE_CString& kind) override {
        std::lock_guard<std::mutex> guard(lock_);
        reads.push_back(std::to_string(handle) + " " + kind.c_str());
        if (readResult < 0) return fail(readResult);
        auto page = pages.find(handle);
        if (page == pages.end()) return fail(static_cast<int32_t>(0x890088c1));
        // Two blocks, as a store gives a message of several blocks.
        const std::string& bytes = page->second;
        ACE_Message_Block* head = blockOf(bytes.substr(0, bytes.size() / 2));
        head->cont(blockOf(bytes.substr(bytes.size() / 2)));
        *msg = head;
        return 0;
    }
    int32_t remove(uint64_t handle) override {
        std::lock_guard<std::mutex> guard(lock_);
        removed.push_back(handle);
        if (removeResult < 0) return fail(removeResult);
        pages.erase(handle);
        return 0;
    }
    int32_t recover(const std::vector<uint64_t>&) override { return 0; }
    int32_t recover(RecoveryMap&, uint32_t) override { return 0; }
    int32_t recover() override { return 0; }
    int32_t reset() override { return 0; }
    void cleanup(bool) override {}
    uint32_t getBlockSize() const override { return 4096; }

    std::map<uint64_t, std::string> pages;
    // The attribute word of each write, the "<page> <kind>" of each read, the page of each removal.
    std::vector<uint32_t> words;
    std::vector<std::string> reads;
    std::vector<uint64_t> removed;
    int32_t writeResult = 0;
    int32_t readResult = 0;
    int32_t removeResult = 0;

private:
    // The arguments "3" and "1" fill the store's texts ("needs 3 blocks and found 1 free").
    int32_t fail(int32_t code) {
        vor::setLastError(new VorErrorInfo(code, "PageStore:1", "", "", vor::ArgList{"3", "1"}));
        return code;
    }

    std::mutex lock_;
    uint64_t nextPage_ = 7;
};

// The paging worker's store lookup; a store set to null is missing, and its
// lookup fails the way the managers' does.
class StoreLookup : public ISwimLookupService {
public:
    int32_t getSwim(const ACE_CString& name, Ref<ISwapImageManager>& found) override {
        Ref<PageStore> store = name == "PagingTasksInput" ? input : name == "PagingTasksOutput" ? output : nullptr;
        if (!store) return static_cast<int32_t>(0x890088d4);
        found = store.get();
        return 0;
    }
    Ref<PageStore> input{new PageStore()};
    Ref<PageStore> output{new PageStore()};
};

// A session as its tasks see it: id, application, recoverable flag, the
// task paging manager and the journal. The rest answers nothing.
class FakeSession : public ISSN {
public:
    FakeSession(uint32_t id, bool recoverable) : id_(id), recoverable_(recoverable) {}

    uint32_t getId() override { return id_; }
    const ACE_CString& getApplicationName() override { return appName_; }
    bool isRecoverable() override { return recoverable_; }
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override {
        if (storeName == "PagingTasksInput" || storeName == "PagingTasksOutput") return Ref<IPERequestAcceptor>(pager.get());
        return Ref<IPERequestAcceptor>();
    }
    Ref<IJERequestAcceptor> getJournalingManager() override { return journal.get(); }

    Ref<RecordingPager> pager{new RecordingPager()};
    Ref<recording::RecordingQueues> journal{new recording::RecordingQueues()};

    // Not used by tasks.
    int32_t onPage(ISwimLookupService*) override { return 0; }
    int32_t onRetrievePage(ISwimLookupService*) override { return 0; }
    int32_t onRemovePage(ISwimLookupService*) override { return 0; }
    int32_t onJournal(ISwimLookupService*, IJERequestAcceptor*) override { return 0; }
    int32_t onRemoveJournal(ISwimLookupService*, IJERequestAcceptor*) override { return 0; }
    int32_t onLogHistory(const Ref<IHistoryLogger>&) override { return 0; }
    int32_t getHistoryTableName(ACE_CString&) override { return 0; }
    const ACE_CString& getType() override { return empty_; }
    void init() override {}
    int32_t addTask(const Ref<ITask>&, const std::array<uint32_t, 5>&) override { return 0; }
    int32_t addTask(TaskSubmission*, const ACE_CString*, VorTaskId&) override { return 0; }
    int32_t killTask(const std::vector<VorTaskId>&, const ACE_CString&, std::vector<TaskKillResult*>&) override {
        return 0;
    }
    int32_t getResponse(uint32_t, std::vector<TaskOutput*>&) override { return 0; }
    int32_t setEndOfTask() override { return 0; }
    int32_t ackResponse(const std::vector<VorTaskId>&) override { return 0; }
    int32_t changePriority(uint32_t) override { return 0; }
    Ref<IVorCore2FrontEndSession> getFrontEnd() override { return Ref<IVorCore2FrontEndSession>(); }
    void getAttributes(AttributeList&) override {}
    int32_t update(const ACE_CString&, SessionUpdate*) override { return 0; }
    int32_t checkSelfConsistency() override { return 0; }
    int64_t getCommonDataCookie() override { return -1; }
    void kill(const ACE_CString&, bool, IVorErrorInfo*) override {}
    void suspend(const ACE_CString&) override {}
    void resume(const ACE_CString&) override {}
    int32_t getPriority() override { return 1; }
    int32_t getMinServices() override { return 0; }
    void onResult(int32_t, const Ref<IVorTep>&, const Ref<ITask>&, IOutput*, VorActionsInfo*) override {}
    void onSuspendTask(const Ref<IVorTep>&, const Ref<ITask>&) override {}
    void onCancelTask(int32_t, const Ref<IVorTep>&, const Ref<ITask>&) override {}
    void refreshTaskServicePid(const Ref<IVorTep>&, const Ref<ITask>&) override {}
    void onFailedTep(int32_t, const Ref<IVorTep>&) override {}
    bool onSessionUpdate(const Ref<IVorTep>&, uint32_t) override { return false; }
    bool dispatchSessionUpdate(const Ref<IVorTep>&, uint32_t, bool&) override { return false; }
    void requeueTask(const Ref<ITask>&) override {}
    int32_t getRetryCount() override { return 0; }
    int32_t incrementRetryCount() override { return 0; }
    bool contextAck(const Ref<IVorTep>&) override { return false; }
    void connectionReestablished(const Ref<IVorCore2FrontEndSession>&) override {}
    void close() override {}
    bool getSessionInfo(IVorFilter*, SessionInfo&) override { return false; }
    void getTaskInfo(IVorFilter*, int32_t, TaskInfoList&) override {}
    void deserialize(const ACE_Message_Block*) override {}
    void onTepReclaim(const Ref<IVorTep>&) override {}
    void cleanup(bool) override {}
    const ACE_CString& getServiceName() override { return empty_; }
    void onTaskDispatched(const Ref<ITask>&, const Ref<IVorTep>&) override {}
    void onTaskJournaled(const ACE_CString&, VorTaskId) override {}
    void onTaskRemovedFromJournal(const Ref<ITask>&) override {}
    void getJournalCounters(VorTaskId, bool, std::array<uint32_t, 5>&) override {}
    void takeBackJournalCount(VorTaskId) override {}
    bool isTaskHistoryLogged(const Ref<ITask>&) override { return false; }
    HistoryManager* getHistoryManager() override { return nullptr; }
    bool addResource(const Ref<IVorTep>&, bool) override { return false; }
    bool removeResource(const Ref<IVorTep>&, bool&, int32_t) override { return false; }
    bool getNextTask(const Ref<IVorTep>&, Ref<ITask>&, bool&, bool) override { return false; }
    ACE_Message_Block* getCommonData() override { return nullptr; }
    void returnIdleTeps(std::vector<Ref<IVorTep>>&, uint32_t) override {}
    void returnWaitingAckTeps(std::vector<Ref<IVorTep>>&) override {}
    void returnAllTeps(std::vector<Ref<IVorTep>>&) override {}
    int32_t getNumQueued() override { return 0; }
    int32_t getNumTeps() override { return 0; }
    time_t getCreateTime() override { return 0; }
    int32_t getTask(VorTaskId, Ref<ITask>&) override { return 0; }
    int32_t getTaskList(std::vector<Ref<ITask>>&) override { return 0; }
    const ACE_CString& getName() override { return empty_; }
    const ACE_CString& getTag() override { return empty_; }
    const ACE_CString& getSubmissionUser() override { return empty_; }
    int32_t getState() override { return 0; }
    int32_t getNumPending() override { return 0; }
    int32_t getNumRunning() override { return 0; }
    int32_t getNumCanceled() override { return 0; }
    int32_t getNumDone() override { return 0; }
    int32_t getNumError() override { return 0; }
    time_t getLastErrorTime() override { return 0; }
    time_t getAbortTime() override { return 0; }
    bool hasCommonData() override { return false; }
    bool isComplete() override { return false; }
    bool isSuspended() override { return false; }
    bool isAborted() override { return false; }
    bool isClosed() override { return false; }
    bool isOpen() override { return true; }
    void changePagingMode(int32_t) override {}
    bool writeFailureWarningDue(int32_t eventId) override { return writeWarnings_.due(eventId); }
    void storeWriteFailed(const ACE_CString& reason) override { storeWrites.failed(reason); }
    void storeWriteSucceeded() override { storeWrites.succeeded(); }
    bool withdrawUnkeptTask(const Ref<ITask>&, const ACE_CString& reason) override {
        withdrawn.push_back(reason.c_str());
        return withdraws;
    }
    StoreWriteHealth storeWrites;
    // The reasons of the withdrawals asked for, and whether they are granted.
    std::vector<std::string> withdrawn;
    bool withdraws = false;

private:
    uint32_t id_;
    bool recoverable_;
    ACE_CString appName_{"app1"};
    WarningPaces writeWarnings_;
    ACE_CString empty_;
};

// A task of the session, submitted with the input bytes and the attributes
// (name, value pairs), with an id.
inline Ref<Task> submitTask(const Ref<ISSN>& session, VorTaskId id, const std::string& input, int32_t pagingMode = 0,
                            const std::vector<std::pair<std::string, std::string>>& attributes = {}) {
    TaskSubmission submission;
    submission.input = blockOf(input);
    for (const auto& attribute : attributes) {
        submission.attributes.names.push_back(attribute.first.c_str());
        submission.attributes.values.push_back(attribute.second.c_str());
    }
    Ref<Task> task(new Task(&submission, session, pagingMode, 1));
    task->setId(id);
    return task;
}

}  // namespace tasktest

// What a task keeps to itself.
class TaskTestAccess {
    template <class Read>
    static auto locked(Task& task, Read read) -> decltype(read()) {
        std::lock_guard<Task::Lock> guard(task.m_lock);
        return read();
    }

public:
    static SlotPool& slots() { return Task::slots(); }
    static bool inputInMemory(Task& task) { return locked(task, [&] { return task.m_input != nullptr; }); }
    static bool outputInMemory(Task& task) { return locked(task, [&] { return task.detailsView().output != nullptr; }); }
    static bool inputRetrievePending(Task& task) { return locked(task, [&] { return task.m_inputRetrievePending; }); }
    static bool outputRetrievePending(Task& task) {
        return locked(task, [&] { return task.detailsView().outputRetrievePending; });
    }
    static bool retrieveFailed(Task& task) { return locked(task, [&] { return task.m_retrieveFailed; }); }
    static int32_t pagingMode(Task& task) { return locked(task, [&] { return int32_t{task.m_pagingMode}; }); }
    static std::string runHosts(Task& task) { return locked(task, [&] { return std::string(task.detailsView().runHost.c_str()); }); }
    static bool inputPinned(Task& task) { return locked(task, [&] { return task.m_inputPinned; }); }
    static void setSubmitTime(Task& task, const ACE_Time_Value& time) {
        locked(task, [&] { task.m_submitTime = Task::microsecondsOf(time); });
    }
    static void setPageIds(Task& task, int64_t input, int64_t output) {
        locked(task, [&] {
            task.m_inputPageId = input;
            task.details().outputPageId = output;
        });
    }
    // Whether the task has made its details (what a queued task does without).
    static bool hasDetails(Task& task) { return locked(task, [&] { return task.m_details != nullptr; }); }
    static int32_t siPid(Task& task) { return locked(task, [&] { return task.detailsView().siPid; }); }
    // Whether the input lies in a paging store and is no longer in memory.
    static bool inputPagedOnly(Task& task) {
        return locked(task, [&] { return task.m_inputPageId != -1 && task.m_input == nullptr; });
    }

};

#endif
