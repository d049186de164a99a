/*
 * Turns the growing done counts of applications into rates by keeping a short queue of timed looks
 * for each name. record() appends a look and drops those older than the span, rates() takes the
 * difference of neighbouring looks, and coveredSeconds() measures from a start time kept apart
 * from the queue, so dropping old looks does not move it. All three hold the same lock, so a page
 * and the sampler may call them from different threads.
 */
#include "CLI_R/keloconsole/DoneRate.h"

#include <algorithm>

namespace console {

constexpr std::chrono::seconds DoneRate::SPAN;

namespace {
// A look this soon after the last one (two users' pages at once) is left
// out: over so short a time the rate says little.
const std::chrono::milliseconds LEAST_STEP(500);
}

void DoneRate::record(const std::string& application, uint32_t doneTasks, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(lock_);
    std::deque<Look>& looks = looks_[application];
    // Emptying the queue also makes the next line reset the start time, so that no rate spans the
    // restart: 500 followed by 3 leaves one look of 3.
    if (!looks.empty() && doneTasks < looks.back().doneTasks) looks.clear();
    if (looks.empty()) since_[application] = now;
    // Nothing is lost by leaving a look out: counts are cumulative, so the next look kept includes
    // its tasks.
    if (!looks.empty() && now - looks.back().at < LEAST_STEP) return;
    looks.push_back(Look{now, doneTasks});
    while (!looks.empty() && now - looks.front().at > SPAN) looks.pop_front();
}

std::vector<RatePoint> DoneRate::rates(const std::string& application, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<RatePoint> points;
    const auto found = looks_.find(application);
    if (found == looks_.end()) return points;
    const std::deque<Look>& looks = found->second;
    for (size_t i = 1; i < looks.size(); ++i) {
        const double seconds = std::chrono::duration<double>(looks[i].at - looks[i - 1].at).count();
        if (seconds <= 0) continue;
        RatePoint point;
        point.secondsAgo = std::chrono::duration<double>(now - looks[i].at).count();
        // The counts are unsigned; record() starts afresh on a fall, so the difference cannot
        // wrap. From 120 to 150 in 5 seconds gives 6.
        point.tasksPerSecond = (looks[i].doneTasks - looks[i - 1].doneTasks) / seconds;
        points.push_back(point);
    }
    return points;
}

double DoneRate::coveredSeconds(const std::string& application, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = since_.find(application);
    if (found == since_.end()) return 0;
    const double seconds = std::chrono::duration<double>(now - found->second).count();
    return std::min(std::max(seconds, 0.0), static_cast<double>(SPAN.count()));
}

}  // namespace console
