#include "resource/tests/ResourceTestSupport.h"

#include <algorithm>
#include <chrono>

namespace resource_test {

std::vector<uint32_t> TestResManager::periods(bool housekeeping) {
    std::vector<uint32_t> seconds;
    for (const Timer& timer : scheduled())
        if (timer.housekeeping == housekeeping) seconds.push_back(timer.seconds);
    return seconds;
}

size_t TestResManager::liveHousekeepingTimers() {
    const std::vector<long> gone = cancelled();
    size_t live = 0;
    for (const Timer& timer : scheduled())
        if (timer.housekeeping && std::find(gone.begin(), gone.end(), timer.id) == gone.end()) ++live;
    return live;
}

void TestResManager::holdFirstHousekeeping(int waitMs) {
    std::lock_guard<std::mutex> guard(mutex_);
    holdMs_ = waitMs;
}

bool TestResManager::waitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return held_; });
}

long TestResManager::scheduleTimer(void (RUDResManager::*method)(), uint32_t seconds) {
    const bool housekeeping = method == &RUDResManager::houseKeeping;
    std::unique_lock<std::mutex> lock(mutex_);
    const long id = nextId_++;
    scheduled_.push_back(Timer{housekeeping, seconds, id});
    changed_.notify_all();
    if (housekeeping && holdMs_ > 0 && !held_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::milliseconds(holdMs_), [this] {
            size_t housekeepingTimers = 0;
            for (const Timer& timer : scheduled_) housekeepingTimers += timer.housekeeping ? 1 : 0;
            return housekeepingTimers > 1;
        });
    }
    return id;
}

void TestResManager::cancelTimer(long timerId) {
    std::lock_guard<std::mutex> guard(mutex_);
    cancelled_.push_back(timerId);
}

void TestResManager::stopTimers() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++stops_;
}

std::vector<std::string> texts(const vor::ArgList& arguments) {
    std::vector<std::string> out;
    for (const ACE_CString& argument : arguments) out.push_back(argument.c_str());
    return out;
}

}  // namespace resource_test
