#ifndef SERVERS_ORK_SESSIONS_TASKACCEPTANCE_H
#define SERVERS_ORK_SESSIONS_TASKACCEPTANCE_H

#include "servers/ork/contracts/ITask.h"

#include <unordered_set>
#include <utility>
#include <vector>

// A session's tasks whose taking-in the client has not fully heard of, and
// the results that wait for it: the tasks queued before their acceptance is
// written (a result that comes meanwhile waits for the acceptance), and the
// tasks of a recoverable session the client has not yet heard are kept (their
// results wait unsent: a withdrawn task's result is dropped, as a client told
// of it and then of the refusal would send the task again and get its result
// twice). The session's lock is held for every call.
class TaskAcceptance {
public:
    TaskAcceptance() = default;
    TaskAcceptance(const TaskAcceptance&) = delete;
    TaskAcceptance& operator=(const TaskAcceptance&) = delete;

    // The task was queued before its acceptance is written.
    void accepting(VorTaskId taskId) { m_accepting.emplace_back(taskId, false); }
    // Its acceptance is written: whether its result waited for it.
    bool accepted(VorTaskId taskId) {
        for (auto entry = m_accepting.begin(); entry != m_accepting.end(); ++entry) {
            if (entry->first != taskId) continue;
            const bool resultWaits = entry->second;
            m_accepting.erase(entry);
            return resultWaits;
        }
        return false;
    }
    // A result of a task whose acceptance is being written waits for it (true).
    bool holdResult(VorTaskId taskId) {
        for (auto& entry : m_accepting) {
            if (entry.first != taskId) continue;
            entry.second = true;
            return true;
        }
        return false;
    }

    // The task waits until the client heard it is kept.
    void unkept(VorTaskId taskId) { m_unkept.insert(taskId); }
    // Whether its result waits for that.
    bool waitsForKeeping(VorTaskId taskId) const { return !m_unkept.empty() && m_unkept.count(taskId) != 0; }
    // The client heard it is kept, or the task went: whether it waited.
    bool kept(VorTaskId taskId) { return m_unkept.erase(taskId) != 0; }
    void forgetUnkept() { m_unkept.clear(); }

private:
    // A few at most, so a vector that keeps its room.
    std::vector<std::pair<VorTaskId, bool>> m_accepting;
    std::unordered_set<VorTaskId> m_unkept;
};

#endif
