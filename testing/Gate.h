#ifndef KELO_TESTING_GATE_H
#define KELO_TESTING_GATE_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_util {

// Holds a thread of the code under test at one point until the test opens it,
// as a slow disk or peer would: pass() marks the point reached and waits;
// the test waits for the mark, does what must happen meanwhile, then opens.
class Gate {
public:
    void pass() {
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_; });
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(30), [&] { return entered_; });
    }
    void open() {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

}  // namespace testing_util

#endif
