#ifndef PLATFORM_CONSOLE_DONERATE_H
#define PLATFORM_CONSOLE_DONERATE_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace console {

// One point of an application's chart: the tasks done per second between
// two looks at its done count, placed at the later one.
struct RatePoint {
    double secondsAgo = 0;
    double tasksPerSecond = 0;
};

// An application's rates and how far back the console's looks reach.
struct RateSeries {
    std::vector<RatePoint> points;
    double coveredSeconds = 0;
};

// Each application's done-task count as the console saw it, kept for the
// last minutes: the applications page records what the director tells at
// every look, and so does the console's sampler while someone is logged on
// (DoneSampler); the page draws the rates between the looks.
class DoneRate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds SPAN{600};

    // The application's done count seen at `now`; older looks than the
    // span are dropped. A count below the last one (a new session manager
    // counts from 0) starts the application's looks again.
    void record(const std::string& application, uint32_t doneTasks, Clock::time_point now);
    // The rates between the application's looks within the span, oldest
    // first; none before two looks.
    std::vector<RatePoint> rates(const std::string& application, Clock::time_point now);
    // How far back the application's looks reach, at most the span: since
    // its first look (or the last restart of its count), 0 before one.
    double coveredSeconds(const std::string& application, Clock::time_point now);

private:
    struct Look {
        Clock::time_point at;
        uint32_t doneTasks;
    };
    std::mutex lock_;
    std::map<std::string, std::deque<Look>> looks_;
    std::map<std::string, Clock::time_point> since_;
};

}  // namespace console

#endif
