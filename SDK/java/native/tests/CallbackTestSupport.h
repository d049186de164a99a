#ifndef SDK_JAVA_NATIVE_TESTS_CALLBACKTESTSUPPORT_H
#define SDK_JAVA_NATIVE_TESTS_CALLBACKTESTSUPPORT_H

// Waiting for what other threads do, with bounds no loaded machine misses.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace jtest {

// Names in the order threads add them.
class Journal {
public:
    void add(const std::string& name) {
        std::lock_guard<std::mutex> guard(lock);
        names.push_back(name);
        changed.notify_all();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> guard(lock);
        return names;
    }
    // Waits until count names are in (at most a minute); false when they never came.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::minutes(1), [&] { return names.size() >= count; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> names;
};

// A gate a worker waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> guard(lock);
        opened = true;
        changed.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return opened; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool opened = false;
};

}  // namespace jtest

#endif
