/*
 * Polls a condition every 20 ms until it holds or time runs out.
 */
#include "testing/Eventually.h"

#include <chrono>
#include <thread>

namespace testing_util {

bool eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last check covers a change during the final sleep, and a zero time-out.
    return condition();
}

}  // namespace testing_util
