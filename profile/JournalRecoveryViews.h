#ifndef PROFILE_JOURNALRECOVERYVIEWS_H
#define PROFILE_JOURNALRECOVERYVIEWS_H

#include "profile/IApplicationProfile.h"
#include "base/Referable.h"

#include <array>
#include <cstdint>
#include <vector>

class ACE_Message_Block;

// What journal recovery needs of the session manager's objects. The
// application resource manager, its sessions and their tasks implement these
// views beside their own interfaces, because the persistence library that
// recovers them sits below the session manager's core.

// The five counters a task's journal record carries for its session, in the
// record's order; recovery hands them from the task to its session unread.
typedef std::array<uint32_t, 5> TaskJournalCounters;

// A task rebuilt from its journal record.
class ITaskRecoveryView : public virtual Referable {
public:
    virtual ~ITaskRecoveryView() = default;

    virtual uint32_t getSessionId() = 0;
    // Stored-message handles of the task's paged input and output; all ones when none.
    virtual uint64_t getInputHandle() = 0;
    virtual uint64_t getOutputHandle() = 0;
    // Fills the task from its record: 0, or a negative code with the thread's
    // last error set when the record does not read back whole.
    virtual int32_t deserialize(const ACE_Message_Block* record, TaskJournalCounters& counters) = 0;
};

// A session rebuilt from its journal record.
class ISSNRecoveryView : public virtual Referable {
public:
    virtual ~ISSNRecoveryView() = default;

    virtual uint32_t getSessionId() = 0;
    // The handle of the session's paged common data; all ones when none.
    virtual uint64_t getCommonDataHandle() = 0;
    // Whether the task counts add up with the tasks the session holds: 0, or
    // a negative code with the thread's last error set.
    virtual int32_t checkSelfConsistency() = 0;
    // Appends the session's tasks.
    virtual int32_t getTaskList(std::vector<Ref<ITaskRecoveryView>>& tasks) = 0;
    // Takes a rebuilt task with the counters its record carried.
    virtual int32_t addTask(const Ref<ITaskRecoveryView>& task, const TaskJournalCounters& counters) = 0;
};

// The application resource manager, as recovery uses it.
class IARMRecoveryView : public virtual Referable {
public:
    virtual ~IARMRecoveryView() = default;

    // Raises the manager's error when it has no profile.
    virtual Ref<IApplicationProfile> getApplicationProfile() = 0;
    // Builds a session on the record's handle and fills it from the record:
    // 0, or the code of a failure while building (the session may be empty).
    virtual int32_t createSession(uint64_t handle, const ACE_Message_Block* record, Ref<ISSNRecoveryView>& session) = 0;
    // Registers a rebuilt session that passed its check.
    virtual int32_t createSession(const Ref<ISSNRecoveryView>& session) = 0;
    // An empty task that remembers the handle of its record (the task's
    // recovery constructor); deserialize fills it.
    virtual Ref<ITaskRecoveryView> createTask(uint64_t handle) = 0;
};

#endif
