#ifndef SERVERS_ORK_TESTS_SESSIONDOUBLES_H
#define SERVERS_ORK_TESTS_SESSIONDOUBLES_H

// Recording doubles of the session object's neighbours: the client side of a
// session, an instance manager, the paging manager and the application
// resource manager; and SSNTestAccess, which puts tasks, instances and
// counts into a session the way the later parts of the session object will.

#include "HistoryManager.h"
#include "IARM.h"
#include "IVorCore2FrontEndSession.h"
#include "IVorTep.h"
#include "OrkSession.h"
#include "OrkTask.h"
#include "RecordingJournal.h"
#include "XrmResource.h"

#include <ace/Message_Block.h>

#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

typedef std::vector<std::pair<std::string, std::string>> Pairs;

inline Pairs pairsOf(const AttributeList& attributes) {
    Pairs pairs;
    for (size_t i = 0; i < attributes.names.size(); ++i)
        pairs.emplace_back(attributes.names[i].c_str(), attributes.values[i].c_str());
    return pairs;
}

// The client side of a session: records the announcements and terminations.
class RecordingFrontEnd : public IVorCore2FrontEndSession {
public:
    struct Terminated {
        std::string reason;
        int32_t code;
        std::vector<std::string> arguments;
    };

    int32_t sessionCreated(const Ref<ISSN>& session, const AttributeList& attributes) override {
        created.push_back(pairsOf(attributes));
        createdIds.push_back(session->getId());
        if (createdResult < 0)
            vor::setLastError(new VorErrorInfo(createdResult, "Session:1", "", "", vor::ArgList{"c1"}));
        return createdResult;
    }
    int32_t terminate(const ACE_CString& reason, const IVorErrorInfo* error) override {
        Terminated record{reason.c_str(), error ? error->getCode() : 0, {}};
        if (error)
            for (const ACE_CString& argument : error->getArguments()) record.arguments.push_back(argument.c_str());
        terminated.push_back(record);
        return 0;
    }
    int32_t sessionSyncUpDone() override { return 0; }
    int32_t taskPersisted(const ACE_CString&, uint32_t) override { return 0; }
    int32_t returnTaskResult(const TaskOutput&) override { return 0; }
    int32_t returnTaskResult(const std::vector<TaskOutput*>&) override { return 0; }
    int32_t taskAccepted(const ACE_CString&, uint32_t) override { return 0; }
    int32_t sessionUpdateResult(const ACE_CString&, const SessionUpdateResult&) override { return 0; }
    void suspend() override {}
    void resume() override {}

    std::vector<Pairs> created;
    std::vector<uint32_t> createdIds;
    std::vector<Terminated> terminated;
    int32_t createdResult = 0;
};

// An instance manager on a host, running the session's service with a process id.
class FakeTep : public IVorTep {
public:
    FakeTep(const char* id, const char* host, int32_t servicePid)
        : id_(id), lease_(new XrmResource(host, 1.0f, "Linux", "a1", "/c1")), servicePid_(servicePid) {}

    ACE_CString getTepId() override { return id_; }
    int32_t getServicePid(const ACE_CString& serviceName) override {
        askedServices.push_back(serviceName.c_str());
        return servicePid_;
    }
    Ref<IXrmRes> getXrmRes() override { return lease_; }
    void getTaskList(std::vector<Ref<ITask>>& list) override { list.insert(list.end(), tasks.begin(), tasks.end()); }
    void dump(int32_t level) override { dumps.push_back(level); }

    std::vector<Ref<ITask>> tasks;
    std::vector<std::string> askedServices;
    std::vector<int32_t> dumps;

private:
    ACE_CString id_;
    Ref<IXrmRes> lease_;
    int32_t servicePid_;
};

// The common-data paging manager: records the requests, answers whether data fits.
class RecordingPager : public IPERequestAcceptor {
public:
    int32_t requestRead(const Ref<IPagable>&, int64_t& id, bool atBack) override { return record("read", id, atBack); }
    int32_t requestWrite(const Ref<IPagable>&, int64_t& id, bool atBack) override {
        return record("write", id, atBack);
    }
    int32_t requestDelete(const Ref<IPagable>&, int64_t& id, bool atBack) override {
        return record("delete", id, atBack);
    }
    int32_t cancelRequest(int64_t) override { return 0; }
    int32_t preValidatePagingRequest(const ACE_CString& store, uint32_t size, bool& fitsStore) override {
        validated.emplace_back(store.c_str(), size);
        fitsStore = fits;
        return 0;
    }
    void init() override {}
    void recover(const ACE_CString&, const std::vector<uint64_t>&) override {}
    int32_t startup() override { return 0; }
    void cleanup(bool) override {}
    void dump() override {}

    // "write at back", "read at front", ...
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, uint32_t>> validated;
    bool fits = true;

private:
    int32_t record(const char* kind, int64_t& id, bool atBack) {
        requests.push_back(std::string(kind) + (atBack ? " at back" : " at front"));
        id = 0;
        return 0;
    }
};

// The application resource manager of one profile, with recording managers.
class FakeARM : public IARM {
public:
    explicit FakeARM(const Ref<IApplicationProfile>& profile) : profile_(profile) {}

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    const ACE_CString& getApplicationName() override { return profile_->getApplicationName(); }
    int32_t createSession(SessionRequest*, const Ref<IVorCore2FrontEndSession>&, Ref<ISSN>&) override { return -1; }
    int32_t getSession(uint32_t, Ref<ISSN>&) override { return -1; }
    int32_t closeSession(uint32_t) override { return -1; }
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override {
        askedStores.push_back(storeName.c_str());
        return storeName == "PagingCommonData" ? Ref<IPERequestAcceptor>(pager.get()) : Ref<IPERequestAcceptor>();
    }
    Ref<IJERequestAcceptor> getJournalingManager() override { return journal.get(); }
    HistoryManager* getHistoryManager() override { return &history; }
    void onMoreWork(const Ref<ISSN>&) override {}

    Ref<RecordingPager> pager{new RecordingPager()};
    Ref<recording::RecordingQueues> journal{new recording::RecordingQueues()};
    HistoryManager history;
    std::vector<std::string> askedStores;

private:
    Ref<IApplicationProfile> profile_;
};

// A task of the session with an id, in a state it reached the legal way.
inline Ref<ITask> makeTask(const Ref<ISSN>& session, VorTaskId id, TaskState state = TaskPending) {
    TaskSubmission submission;
    submission.input = new ACE_Message_Block(16);
    submission.input->wr_ptr(16);
    Ref<ITask> task(new Task(&submission, session, 0, 1));
    task->setId(id);
    if (state != TaskPending) {
        task->setState(state == TaskCanceled ? TaskCanceled : TaskRunning);
        if (state != TaskRunning && state != TaskCanceled) task->setState(state);
    }
    return task;
}

}  // namespace sessiontest

// Puts tasks, instances and counts into a session as the parts that fill
// them (task intake, dispatch, results) will.
class SSNTestAccess {
public:
    static void addDone(SSN& session, const Ref<ITask>& task) { session.m_doneTasks[task->getId()] = task; }
    static void queue(SSN& session, const Ref<ITask>& task) { session.m_pendQ.pushBack(task); }
    static size_t doneCount(SSN& session) { return session.m_doneTasks.size(); }
    static void bindActive(SSN& session, const Ref<IVorTep>& tep) {
        session.m_resAssociation.m_activeTeps[tep->getTepId()] = tep;
    }
    static void bindIdle(SSN& session, const Ref<IVorTep>& tep) {
        session.m_resAssociation.m_idleTeps[tep->getTepId()] = tep;
    }
    static void bindWaiting(SSN& session, const Ref<IVorTep>& tep) {
        session.m_resAssociation.m_waMap[tep->getTepId()] = tep;
    }
    static void setCounts(SSN& session, int32_t running, int32_t error, int32_t canceled, int32_t done) {
        session.m_numRunning = running;
        session.m_numError = error;
        session.m_numCanceled = canceled;
        session.m_numDone = done;
    }
    static void addFailedTep(SSN& session, const char* host, const char* pid) {
        session.m_failedTeps.emplace_back(host, pid);
    }
    static ACE_Time_Value pendingTime(SSN& session) { return session.m_pendingTime; }
    static void setCommonDataCookie(SSN& session, int64_t cookie) { session.m_commonDataCookie = cookie; }
    static bool holdsCommonData(SSN& session) { return session.m_commonData != nullptr; }
};

#endif
