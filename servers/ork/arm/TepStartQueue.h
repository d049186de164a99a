#ifndef SERVERS_ORK_ARM_TEPSTARTQUEUE_H
#define SERVERS_ORK_ARM_TEPSTARTQUEUE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// The process's starts of instance managers, run on threads of their own in
// the order they were queued, at most MOST_STARTS_AT_ONCE at a time. A start
// on a host that does not answer waits out the connect limit; one after
// another on the orchestration client's thread, each such start held every
// start behind it, on hosts that answer too. Threads are made as starts
// arrive and end when none is left, so an idle process keeps none.
class TepStartQueue {
public:
    static constexpr size_t MOST_STARTS_AT_ONCE = 32;

    // Lives until the process ends: a start may still run then.
    static TepStartQueue* instance();

    void queue(std::function<void()> start);

private:
    TepStartQueue() = default;
    void work();

    std::mutex lock_;
    std::deque<std::function<void()>> waiting_;
    size_t workers_ = 0;
};

#endif
