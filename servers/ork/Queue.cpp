#include "Queue.h"

#include <mutex>

// Entries leave the list under the lock; their references are dropped after
// it, so a task freed with them is never destroyed inside the queue's lock.

void Queue::pushBack(const Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_tasks.push_back(task);
    ++m_count;
}

void Queue::pushFront(const Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_tasks.push_front(task);
    ++m_count;
}

void Queue::dropFront() {
    Ref<ITask> dropped;
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_tasks.empty()) return;
    dropped = m_tasks.front();
    m_tasks.pop_front();
    --m_count;
}

int32_t Queue::size() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_count;
}

bool Queue::takeFront(Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_tasks.empty()) return false;
    task = m_tasks.front();
    m_tasks.pop_front();
    --m_count;
    return true;
}

bool Queue::isEmpty() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_tasks.empty();
}

bool Queue::peekBack(Ref<ITask>& task) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_tasks.empty()) return false;
    task = m_tasks.back();
    return true;
}

bool Queue::findById(VorTaskId id, Ref<ITask>& task) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    for (const Ref<ITask>& queued : m_tasks)
        if (queued->getId() == id) {
            task = queued;
            return true;
        }
    return false;
}

void Queue::clear() {
    std::list<Ref<ITask>> dropped;
    std::unique_lock<std::shared_mutex> guard(m_lock);
    dropped.swap(m_tasks);
    m_count = 0;
}

void Queue::copyAll(std::vector<Ref<ITask>>& tasks) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    tasks.insert(tasks.end(), m_tasks.begin(), m_tasks.end());
}

void Queue::removeById(VorTaskId id) {
    Ref<ITask> dropped;
    std::unique_lock<std::shared_mutex> guard(m_lock);
    for (auto entry = m_tasks.begin(); entry != m_tasks.end(); ++entry)
        if ((*entry)->getId() == id) {
            dropped = *entry;
            m_tasks.erase(entry);
            --m_count;
            return;
        }
}
