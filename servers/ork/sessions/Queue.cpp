#include "servers/ork/sessions/Queue.h"

#include "servers/ork/sessions/SlotPool.h"

#include <mutex>

namespace queue_entries {

namespace {

// The block of entries the standard library's queue allocates, 512 bytes
// for pointers; were it another size, the blocks would come from the heap.
constexpr std::size_t ENTRY_BLOCK = 512;

SlotPool& slots() {
    // Never destroyed: a queue may outlive the other statics.
    static SlotPool* const pool = new SlotPool(ENTRY_BLOCK);
    return *pool;
}

}  // namespace

void* allocate(std::size_t bytes) { return slots().allocate(bytes); }

void release(void* memory, std::size_t bytes) { slots().release(memory, bytes); }

std::size_t blocksHeld() { return slots().blocksHeld(); }

}  // namespace queue_entries

// An entry takes its reference under the lock (a count, no allocation but
// the queue's own block of entries now and then), and drops it after the
// lock: a task freed with its entry is never destroyed inside it.

Queue::~Queue() { clear(); }

void Queue::release(ITask* task) {
    if (task && static_cast<Referable*>(task)->decRef() == 0) delete static_cast<Referable*>(task);
}

void Queue::pushBack(const Ref<ITask>& task) {
    std::lock_guard<tranzo::FutexMutex> guard(m_lock);
    m_tasks.push_back(task.get());
    if (task) static_cast<Referable*>(task.get())->incRef();
    ++m_count;
}

void Queue::pushFront(const Ref<ITask>& task) {
    std::lock_guard<tranzo::FutexMutex> guard(m_lock);
    m_tasks.push_front(task.get());
    if (task) static_cast<Referable*>(task.get())->incRef();
    ++m_count;
}

void Queue::dropFront() {
    ITask* dropped = nullptr;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        if (m_tasks.empty()) return;
        dropped = m_tasks.front();
        m_tasks.pop_front();
        --m_count;
    }
    release(dropped);
}

int32_t Queue::size() {
    std::lock_guard<tranzo::FutexMutex> guard(m_lock);
    return m_count;
}

bool Queue::takeFront(Ref<ITask>& task) {
    ITask* taken = nullptr;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        if (m_tasks.empty()) return false;
        taken = m_tasks.front();
        m_tasks.pop_front();
        --m_count;
    }
    // The entry's reference passes to the out value.
    task = taken;
    release(taken);
    return true;
}

bool Queue::isEmpty() {
    std::lock_guard<tranzo::FutexMutex> guard(m_lock);
    return m_tasks.empty();
}

// The out value is set after the lock, so a task it held before is never
// dropped inside it.
bool Queue::peekBack(Ref<ITask>& task) {
    Ref<ITask> last;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        if (m_tasks.empty()) return false;
        last = m_tasks.back();
    }
    task = last;
    return true;
}

bool Queue::findById(VorTaskId id, Ref<ITask>& task) {
    Ref<ITask> found;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        for (ITask* queued : m_tasks)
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
    Entries dropped;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        dropped.swap(m_tasks);
        m_count = 0;
    }
    for (ITask* task : dropped) release(task);
}

void Queue::copyAll(std::vector<Ref<ITask>>& tasks) {
    std::lock_guard<tranzo::FutexMutex> guard(m_lock);
    tasks.insert(tasks.end(), m_tasks.begin(), m_tasks.end());
}

void Queue::removeById(VorTaskId id) {
    ITask* dropped = nullptr;
    {
        std::lock_guard<tranzo::FutexMutex> guard(m_lock);
        for (auto entry = m_tasks.begin(); entry != m_tasks.end(); ++entry)
            if ((*entry)->getId() == id) {
                dropped = *entry;
                m_tasks.erase(entry);
                --m_count;
                break;
            }
    }
    release(dropped);
}
