#include "Queue.h"

#include <mutex>

void Queue::pushBack(const Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    tasks_.push_back(task);
}

void Queue::pushFront(const Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    tasks_.push_front(task);
}

int32_t Queue::size() {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return static_cast<int32_t>(tasks_.size());
}

bool Queue::takeFront(Ref<ITask>& task) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    if (tasks_.empty()) return false;
    task = tasks_.front();
    tasks_.pop_front();
    return true;
}

bool Queue::isEmpty() {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return tasks_.empty();
}

bool Queue::findById(VorTaskId id, Ref<ITask>& task) {
    std::shared_lock<std::shared_mutex> guard(lock_);
    for (const Ref<ITask>& queued : tasks_)
        if (queued->getId() == id) {
            task = queued;
            return true;
        }
    return false;
}

void Queue::clear() {
    std::list<Ref<ITask>> dropped;
    {
        std::unique_lock<std::shared_mutex> guard(lock_);
        dropped.swap(tasks_);
    }
}

void Queue::copyAll(std::vector<Ref<ITask>>& tasks) {
    std::shared_lock<std::shared_mutex> guard(lock_);
    tasks.insert(tasks.end(), tasks_.begin(), tasks_.end());
}
