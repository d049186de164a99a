#ifndef SERVERS_ORK_TEPCONN_TEPTASKBOOK_H
#define SERVERS_ORK_TEPCONN_TEPTASKBOOK_H

#include "servers/ork/contracts/ITask.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The tasks an instance manager holds, by session and task id (task ids
// repeat across sessions), in that order. It has no lock of its own: its
// connection object's lock guards it. An instance manager holds a task or
// a few at a time, each for one round trip: a sorted list that keeps its
// room books one without a heap allocation, as a map's node would cost.
class TepTaskBook {
public:
    void add(uint32_t sessionId, VorTaskId taskId, const Ref<ITask>& task) {
        const Key key(sessionId, taskId);
        const auto place = lowerBound(m_tasks, key);
        if (place != m_tasks.end() && place->first == key)
            place->second = task;
        else
            m_tasks.insert(place, Entry(key, task));
    }
    // The entry of the session's task; null when it holds none. Valid until the book changes.
    const Ref<ITask>* held(uint32_t sessionId, VorTaskId taskId) const {
        const auto found = find(m_tasks, Key(sessionId, taskId));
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
        const auto found = find(m_tasks, Key(sessionId, taskId));
        if (found == m_tasks.end()) return task;
        task = found->second;
        m_tasks.erase(found);
        return task;
    }
    // Whether the book held the task (it holds it no more).
    bool erase(uint32_t sessionId, VorTaskId taskId) {
        const auto found = find(m_tasks, Key(sessionId, taskId));
        if (found == m_tasks.end()) return false;
        m_tasks.erase(found);
        return true;
    }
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
    uint32_t firstSessionId() const { return m_tasks.empty() ? 0 : m_tasks.front().first.first; }

private:
    typedef std::pair<uint32_t, VorTaskId> Key;
    typedef std::pair<Key, Ref<ITask>> Entry;

    // The first entry not before the key, in the list as const as the caller.
    template <typename List>
    static auto lowerBound(List& entries, const Key& key) -> decltype(entries.begin()) {
        return std::lower_bound(entries.begin(), entries.end(), key,
                                [](const Entry& entry, const Key& wanted) { return entry.first < wanted; });
    }
    // The key's entry; the list's end when there is none.
    template <typename List>
    static auto find(List& entries, const Key& key) -> decltype(entries.begin()) {
        const auto place = lowerBound(entries, key);
        return place != entries.end() && place->first == key ? place : entries.end();
    }

    std::vector<Entry> m_tasks;
};

#endif
