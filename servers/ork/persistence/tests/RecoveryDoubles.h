#ifndef ORK_PERSISTENCE_TESTS_RECOVERYDOUBLES_H
#define ORK_PERSISTENCE_TESTS_RECOVERYDOUBLES_H

#include "testing/ByteText.h"
#include "profile/JournalRecoveryViews.h"
#include "servers/ork/persistence/tests/PersistenceDoubles.h"

#include <sstream>
#include <string>
#include <vector>

// Doubles of the application resource manager, its sessions and tasks, as
// journal recovery sees them. Their records are text:
//   session record "session <id> <common-data handle, hex> <1: counts add up, 0: not>",
//                  "nosession" (built without a session), "failsession" (building fails);
//   task record    "task <session id> <input handle, hex> <output handle, hex>";
//                  anything else does not read back.
// Any other session record gives a session numbered from 100, with no paged data.
namespace persist_test {

const uint64_t NONE = ~uint64_t(0);
const int32_t SESSION_CHECK_FAILED = static_cast<int32_t>(0x89007d2a);
const int32_t RECORD_INCOMPLETE = static_cast<int32_t>(0x890088e1);

class TaskDouble : public ITaskRecoveryView {
public:
    uint32_t getSessionId() override { return static_cast<uint32_t>(sessionId); }
    uint64_t getInputHandle() override { return input; }
    uint64_t getOutputHandle() override { return output; }
    int32_t deserialize(const ACE_Message_Block* record, TaskJournalCounters& counters) override {
        std::istringstream text(testing_util::bytesOf(record));
        std::string kind;
        text >> kind >> sessionId >> std::hex >> input >> output;
        if (kind != "task" || text.fail()) return fail(RECORD_INCOMPLETE);
        counters = {1, 2, 3, 4, static_cast<uint32_t>(sessionId)};
        return 0;
    }

    int32_t sessionId = 0;
    uint64_t input = NONE;
    uint64_t output = NONE;
};

class SessionDouble : public ISSNRecoveryView {
public:
    SessionDouble(CallLog& log, int32_t id, uint64_t common, bool consistent)
        : log_(log), id_(id), common_(common), consistent_(consistent) {}

    uint32_t getSessionId() override { return static_cast<uint32_t>(id_); }
    uint64_t getCommonDataHandle() override { return common_; }
    int32_t checkSelfConsistency() override {
        log_.add("check " + std::to_string(id_));
        return consistent_ ? 0 : fail(SESSION_CHECK_FAILED);
    }
    int32_t getTaskList(std::vector<Ref<ITaskRecoveryView>>& tasks) override {
        tasks.insert(tasks.end(), tasks_.begin(), tasks_.end());
        return 0;
    }
    int32_t addTask(const Ref<ITaskRecoveryView>& task, const TaskJournalCounters& counters) override {
        std::ostringstream call;
        call << "add task to " << id_ << " counters";
        for (uint32_t counter : counters) call << ' ' << counter;
        log_.add(call.str());
        tasks_.push_back(task);
        return 0;
    }

private:
    CallLog& log_;
    int32_t id_;
    uint64_t common_;
    bool consistent_;
    std::vector<Ref<ITaskRecoveryView>> tasks_;
};

// Logs "build <handle, hex> <record>" and "register <id>"; createTask makes TaskDoubles.
class ARMDouble : public IARMRecoveryView {
public:
    ARMDouble(CallLog& log, const Ref<IApplicationProfile>& profile) : log_(log), profile_(profile) {}

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    int32_t createSession(uint64_t handle, const ACE_Message_Block* record, Ref<ISSNRecoveryView>& session) override {
        const std::string bytes = testing_util::bytesOf(record);
        std::ostringstream call;
        call << "build " << std::hex << handle << ' ' << bytes;
        log_.add(call.str());
        if (bytes == "nosession") return 0;
        if (bytes == "failsession") return fail(static_cast<int32_t>(0x89007d28));
        std::istringstream text(bytes);
        std::string kind;
        int32_t id = 0;
        uint64_t common = NONE;
        int consistent = 1;
        text >> kind >> id >> std::hex >> common >> std::dec >> consistent;
        if (kind != "session") {
            id = 100 + otherSessions_++;
            common = NONE;
            consistent = 1;
        }
        session = new SessionDouble(log_, id, common, consistent != 0);
        return 0;
    }
    int32_t createSession(const Ref<ISSNRecoveryView>& session) override {
        log_.add("register " + std::to_string(session->getSessionId()));
        return 0;
    }
    Ref<ITaskRecoveryView> createTask(uint64_t) override { return new TaskDouble(); }

private:
    CallLog& log_;
    Ref<IApplicationProfile> profile_;
    int32_t otherSessions_ = 0;
};

}  // namespace persist_test

#endif
