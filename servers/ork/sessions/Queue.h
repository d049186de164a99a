#ifndef SERVERS_ORK_QUEUE_H
#define SERVERS_ORK_QUEUE_H

#include "common/sync/FutexMutex.h"
#include "servers/ork/contracts/ITask.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// A session's tasks waiting for an instance, front first; the caller
// chooses the end. Each operation runs under the queue's own lock; tasks
// handed out are references taken under it, and a removed entry drops its
// reference.
class IQueue : public virtual Referable {
public:
    ~IQueue() override = default;

    virtual void pushBack(const Ref<ITask>& task) = 0;
    virtual void pushFront(const Ref<ITask>& task) = 0;
    // Removes the front task, if any.
    virtual void dropFront() = 0;
    virtual int32_t size() = 0;
    // False and the out value untouched when empty.
    virtual bool takeFront(Ref<ITask>& task) = 0;
    virtual bool isEmpty() = 0;
    // The last task, left in place; false and the out value untouched when empty.
    virtual bool peekBack(Ref<ITask>& task) = 0;
    // The first task from the front with that id.
    virtual bool findById(VorTaskId id, Ref<ITask>& task) = 0;
    virtual void clear() = 0;
    // Appends every task, front first; the queue is unchanged.
    virtual void copyAll(std::vector<Ref<ITask>>& tasks) = 0;
    // Removes the first task from the front with that id; nothing when none has it.
    virtual void removeById(VorTaskId id) = 0;
};

// The entries of every session's queue are kept in blocks of one size;
// those come from slots outside the heap (SlotPool.h), as the tasks do.
// Any other request (the index of the blocks) goes to the heap.
namespace queue_entries {

void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes);
// Slot blocks held now, for tests.
std::size_t blocksHeld();

template <class T>
struct Allocator {
    typedef T value_type;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t count) { return static_cast<T*>(queue_entries::allocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) { queue_entries::release(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const Allocator<U>&) const {
        return false;
    }
};

}  // namespace queue_entries

class Queue : public IQueue {
public:
    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void pushBack(const Ref<ITask>& task) override;
    void pushFront(const Ref<ITask>& task) override;
    void dropFront() override;
    int32_t size() override;
    bool takeFront(Ref<ITask>& task) override;
    bool isEmpty() override;
    bool peekBack(Ref<ITask>& task) override;
    bool findById(VorTaskId id, Ref<ITask>& task) override;
    void clear() override;
    void copyAll(std::vector<Ref<ITask>>& tasks) override;
    void removeById(VorTaskId id) override;

    ~Queue() override;

private:
    // Each entry holds one counted reference to its task: a bare pointer
    // costs a queued task 8 bytes, where a list node cost it 48.
    typedef std::deque<ITask*, queue_entries::Allocator<ITask*>> Entries;
    // Drops the references of entries taken out, outside the lock.
    static void release(ITask* task);

    Entries m_tasks;
    // Always the queue's length.
    int32_t m_count = 0;
    // Each section is a few words' work but a copy or a search of the whole
    // queue, and the session takes most of them under its own lock: a
    // readers-writer lock's two C-library calls a section bought nothing.
    tranzo::FutexMutex m_lock;
};

#endif
