#ifndef ORK_PERSISTENCE_VORWEIGHTEDQUEUE_H
#define ORK_PERSISTENCE_VORWEIGHTEDQUEUE_H

#include "common/sync/ThreadInfo.h"

#include <cstdint>
#include <list>
#include <mutex>

// The request queue of a persistence worker: items in order, the priority
// that places the queue in its owner's pass (lower first), the weight (the
// most items one pass takes from it) with the count served in the current
// pass, and the processor: a member function of the owner that takes one item
// off this queue (dequeue, then countServed when it got one) and handles it.
// Every operation is atomic against the others; none blocks on a processor.
// Items leave only from the head.
template <class T>
class VorWeightedQueue {
public:
    // The largest count the queue's list is meant to hold (2^29 - 1).
    static constexpr int32_t MAX_ITEMS = 536870911;

    // A capacity other than MAX_ITEMS is for tests.
    explicit VorWeightedQueue(int32_t capacity = MAX_ITEMS) : capacity_(capacity) {}
    virtual ~VorWeightedQueue() = default;
    VorWeightedQueue(const VorWeightedQueue&) = delete;
    VorWeightedQueue& operator=(const VorWeightedQueue&) = delete;

    // At the tail (atTail true) or the head; false when the queue is full.
    bool enqueue(const T& item, bool atTail) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (count_ >= capacity_) return false;
        if (atTail)
            items_.push_back(item);
        else
            items_.push_front(item);
        ++count_;
        return true;
    }
    // The head item into item; false, with item untouched, when empty.
    bool dequeue(T& item) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (isEmpty()) return false;
        item = items_.front();
        items_.pop_front();
        --count_;
        return true;
    }
    bool isEmpty() const {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return items_.empty();
    }
    int32_t size() const {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return count_;
    }
    void setPriority(int32_t priority) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        priority_ = priority;
    }
    int32_t getPriority() const {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return priority_;
    }
    void setWeight(int32_t weight) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        weight_ = weight;
    }
    // A weight of 0 is always reached: such a queue is never served.
    bool isWeightReached() const {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return served_ >= weight_;
    }
    void countServed() {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        ++served_;
    }
    void resetServed() {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        served_ = 0;
    }
    void setProcessor(const Ref<ThreadInfoImplBase>& processor) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        processor_ = processor;
    }
    // Runs the processor once, dropping whatever it throws; the queue's lock
    // is not held meanwhile, so the processor may use the queue.
    void processNext() {
        Ref<ThreadInfoImplBase> processor;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            processor = processor_;
        }
        if (processor) processor->runGuarded();
    }

private:
    mutable std::recursive_mutex lock_;
    std::list<T> items_;
    int32_t count_ = 0;
    int32_t priority_ = 0;
    int32_t served_ = 0;
    int32_t weight_ = 0;
    int32_t capacity_;
    Ref<ThreadInfoImplBase> processor_;
};

#endif
