#ifndef BASE_WORKTHREADS_H
#define BASE_WORKTHREADS_H

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// Work run on threads of its own, in the order it was queued, at most a
// given number at a time: for calls that may wait out a connect limit on a
// host that does not answer, so that neither the caller nor the work for
// hosts that answer waits behind them. Threads are made as work arrives and
// end when none is left, so an idle process keeps none. An object made for
// the life of the process is never destroyed: work may still run at its end.
class WorkThreads {
public:
    explicit WorkThreads(size_t mostAtOnce) : mostAtOnce_(mostAtOnce) {}
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;

    void queue(std::function<void()> work);

private:
    void run();

    const size_t mostAtOnce_;
    std::mutex lock_;
    std::deque<std::function<void()>> waiting_;
    size_t workers_ = 0;
};

#endif
