#ifndef SERVERS_ORK_TEPCONN_TEPTASKBOOK_H
#define SERVERS_ORK_TEPCONN_TEPTASKBOOK_H

#include "servers/ork/contracts/ITask.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The tasks an instance manager holds, by session and task id (task ids
// repeat across sessions), in that order. It has no lock of its own: its
// connection object's lock guards it.
class TepTaskBook {
public:
    void add(uint32_t sessionId, VorTaskId taskId, const Ref<ITask>& task) { m_tasks[Key(sessionId, taskId)] = task; }
    // The entry of the session's task; null when it holds none.
    const Ref<ITask>* held(uint32_t sessionId, VorTaskId taskId) const {
        const auto found = m_tasks.find(Key(sessionId, taskId));
        return found == m_tasks.end() ? nullptr : &found->second;
    }
    // The entry of the bound session's task of the id, else of an earlier
    // session's; null when it holds none.
    const Ref<ITask>* heldForAnySession(uint32_t boundSessionId, VorTaskId taskId) const {
        if (const Ref<ITask>* bound = held(boundSessionId, taskId)) return bound;
        for (const auto& entry : m_tasks)
            if (entry.first.second == taskId) return &entry.second;
        return nullptr;
    }
    // The session's task, out of the book; null when it held none.
    Ref<ITask> take(uint32_t sessionId, VorTaskId taskId) {
        Ref<ITask> task;
        const auto found = m_tasks.find(Key(sessionId, taskId));
        if (found == m_tasks.end()) return task;
        task = found->second;
        m_tasks.erase(found);
        return task;
    }
    // Whether the book held the task (it holds it no more).
    bool erase(uint32_t sessionId, VorTaskId taskId) { return m_tasks.erase(Key(sessionId, taskId)) != 0; }
    std::vector<Ref<ITask>> all() const {
        std::vector<Ref<ITask>> tasks;
        for (const auto& entry : m_tasks) tasks.push_back(entry.second);
        return tasks;
    }
    std::vector<Ref<ITask>> takeAll() {
        std::vector<Ref<ITask>> tasks = all();
        m_tasks.clear();
        return tasks;
    }
    bool empty() const { return m_tasks.empty(); }
    size_t size() const { return m_tasks.size(); }
    // The session of the first task held; 0 when none.
    uint32_t firstSessionId() const { return m_tasks.empty() ? 0 : m_tasks.begin()->first.first; }

private:
    typedef std::pair<uint32_t, VorTaskId> Key;
    std::map<Key, Ref<ITask>> m_tasks;
};

#endif
