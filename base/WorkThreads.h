#ifndef BASE_WORKTHREADS_H
#define BASE_WORKTHREADS_H

#include <condition_variable>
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

    // False, and the work dropped, once finish was called.
    bool queue(std::function<void()> work);
    // Drops the work not yet started, refuses work from now on and returns
    // once the work under way has ended: for a process that exits, so that
    // no work outlives what the process destroys after it.
    void finish();

private:
    void run();

    const size_t mostAtOnce_;
    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> waiting_;
    size_t workers_ = 0;
    bool finished_ = false;
};

#endif
