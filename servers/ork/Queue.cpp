#include "Queue.h"

#include <mutex>

// The list's nodes are made and freed outside the lock: an entry is built in
// a list of its own and spliced in, and an entry leaves by being spliced out.
// So no allocation runs under the lock, and a task freed with its entry is
// never destroyed inside it.

void Queue::pushBack(const Ref<ITask>& task) {
    std::list<Ref<ITask>> entry(1, task);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_tasks.splice(m_tasks.end(), entry);
    ++m_count;
}

void Queue::pushFront(const Ref<ITask>& task) {
    std::list<Ref<ITask>> entry(1, task);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_tasks.splice(m_tasks.begin(), entry);
    ++m_count;
}

void Queue::dropFront() {
    std::list<Ref<ITask>> dropped;
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_tasks.empty()) return;
    dropped.splice(dropped.end(), m_tasks, m_tasks.begin());
    --m_count;
}

int32_t Queue::size() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_count;
}

bool Queue::takeFront(Ref<ITask>& task) {
    std::list<Ref<ITask>> taken;
    {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        if (m_tasks.empty()) return false;
        taken.splice(taken.end(), m_tasks, m_tasks.begin());
        --m_count;
    }
    task = taken.front();
    return true;
}

bool Queue::isEmpty() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_tasks.empty();
}

// The out value is set after the lock, so a task it held before is never
// dropped inside it.
bool Queue::peekBack(Ref<ITask>& task) {
    Ref<ITask> last;
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        if (m_tasks.empty()) return false;
        last = m_tasks.back();
    }
    task = last;
    return true;
}

bool Queue::findById(VorTaskId id, Ref<ITask>& task) {
    Ref<ITask> found;
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        for (const Ref<ITask>& queued : m_tasks)
            if (queued->getId() == id) {
                found = queued;
                break;
            }
    }
    if (!found) return false;
    task = found;
    return true;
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
    std::list<Ref<ITask>> dropped;
    std::unique_lock<std::shared_mutex> guard(m_lock);
    for (auto entry = m_tasks.begin(); entry != m_tasks.end(); ++entry)
        if ((*entry)->getId() == id) {
            dropped.splice(dropped.end(), m_tasks, entry);
            --m_count;
            return;
        }
}
