// The pictures the console's pages draw: a session's progress bar, an
// application's tasks-done-per-second chart and the looks it is drawn from,
// and the applications page's instances and slot wait.
#include "CLI_R/keloconsole/Charts.h"
#include "CLI_R/keloconsole/ConsolePages.h"
#include "CLI_R/keloconsole/DoneRate.h"
#include "CLI_R/keloconsole/DoneSampler.h"
#include "CLI_R/keloconsole/LiveCounts.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <iterator>
#include <mutex>

namespace {

using console::DoneRate;
using console::RatePoint;

// The bar's parts as "kind:x:width" in order.
std::vector<std::string> barParts(const std::string& svg) {
    std::vector<std::string> parts;
    const testing_util::Regex part("<rect class=\"(done|failed|running|pending)\" x=\"([0-9]+)\" width=\"([0-9]+)\"");
    for (const auto& m : testing_util::regexFindAll(svg, part)) parts.push_back(m[1].str() + ":" + m[2].str() + ":" + m[3].str());
    return parts;
}

TEST(ConsoleChartsTest, TheProgressBarGivesEachPartItsShareAndFillsTheBar) {
    struct Case {
        uint32_t done, failed, running, pending;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {5, 1, 2, 8, {"done:0:50", "failed:50:10", "running:60:20", "pending:80:80"}},
        {20, 0, 0, 0, {"done:0:160"}},
        {0, 0, 3, 0, {"running:0:160"}},
        // Thirds round at the edges, so the parts still end at the bar's end.
        {1, 1, 1, 0, {"done:0:53", "failed:53:53", "running:106:54"}},
        {0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        console::SessionRow session;
        session.doneTasks = c.done;
        session.failedTasks = c.failed;
        session.runningTasks = c.running;
        session.pendingTasks = c.pending;
        const std::string svg = console::progressBar(session);
        SCOPED_TRACE(svg);
        EXPECT_EQ(c.parts, barParts(svg));
        EXPECT_NE(std::string::npos,
                  svg.find("<title>" + std::to_string(c.done) + " done, " + std::to_string(c.failed) + " failed, " +
                           std::to_string(c.running) + " running, " + std::to_string(c.pending) + " pending</title>"));
        EXPECT_EQ(0u, svg.rfind("<svg class=\"progress\" width=\"160\" height=\"12\"", 0));
    }
}

TEST(ConsoleChartsTest, DoneRateGivesTheRatesBetweenLooksWithinTheSpan) {
    DoneRate rate;
    const DoneRate::Clock::time_point start = DoneRate::Clock::now();
    const auto at = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    EXPECT_TRUE(rate.rates("a", at(0)).empty());
    rate.record("a", 10, at(0));
    EXPECT_TRUE(rate.rates("a", at(0)).empty()) << "one look gives no rate";
    rate.record("a", 30, at(5));
    // Too soon after the last look: left out.
    rate.record("a", 31, at(5) + std::chrono::milliseconds(100));
    rate.record("a", 30, at(10));
    rate.record("b", 7, at(10));
    std::vector<RatePoint> points = rate.rates("a", at(10));
    ASSERT_EQ(2u, points.size());
    EXPECT_DOUBLE_EQ(5, points[0].secondsAgo);
    EXPECT_DOUBLE_EQ(4, points[0].tasksPerSecond);
    EXPECT_DOUBLE_EQ(0, points[1].secondsAgo);
    EXPECT_DOUBLE_EQ(0, points[1].tasksPerSecond);
    EXPECT_TRUE(rate.rates("b", at(10)).empty()) << "each application has its own looks";

    // A new session manager counts from 0: the looks start again.
    rate.record("a", 2, at(15));
    EXPECT_TRUE(rate.rates("a", at(15)).empty());
    // Looks older than the span go.
    rate.record("a", 12, at(20));
    rate.record("a", 22, at(20 + static_cast<int>(DoneRate::SPAN.count())));
    points = rate.rates("a", at(20 + static_cast<int>(DoneRate::SPAN.count())));
    ASSERT_EQ(1u, points.size());
    EXPECT_NEAR(10.0 / DoneRate::SPAN.count(), points[0].tasksPerSecond, 1e-9);
}

// How far back the looks reach: from the first look (or the restart of the
// count) up to the span, whatever looks went since.
TEST(ConsoleChartsTest, DoneRateTellsHowFarBackItsLooksReach) {
    DoneRate rate;
    const DoneRate::Clock::time_point start = DoneRate::Clock::now();
    const auto at = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    EXPECT_DOUBLE_EQ(0, rate.coveredSeconds("a", at(0)));
    rate.record("a", 1, at(0));
    rate.record("a", 2, at(30));
    EXPECT_DOUBLE_EQ(40, rate.coveredSeconds("a", at(40)));
    rate.record("a", 0, at(50));
    EXPECT_DOUBLE_EQ(10, rate.coveredSeconds("a", at(60))) << "a restarted count covers from its restart";
    const int later = 60 + 2 * static_cast<int>(DoneRate::SPAN.count());
    rate.record("a", 5, at(later));
    EXPECT_DOUBLE_EQ(static_cast<double>(DoneRate::SPAN.count()), rate.coveredSeconds("a", at(later)));
}

// The sampler looks only while someone is logged on, and records each
// application's done count; its thread looks by itself at its pace.
TEST(ConsoleChartsTest, TheSamplerLooksOnlyWhileSomeoneIsLoggedOn) {
    std::mutex lock;
    std::condition_variable looked;
    int looks = 0;
    uint32_t done = 0;
    const auto applications = [&](const console::Identity&, std::vector<console::ApplicationRow>& rows) {
        std::lock_guard<std::mutex> guard(lock);
        ++looks;
        console::ApplicationRow row;
        row.name = "app";
        row.doneTasks = done += 10;
        rows.push_back(row);
        looked.notify_all();
        return true;
    };
    const auto looksSoFar = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return looks;
    };
    console::ConsoleSessions sessions(std::chrono::seconds(1800));
    DoneRate rate;
    console::DoneSampler sampler(applications, sessions, rate, std::chrono::milliseconds(600));
    sampler.sampleOnce();
    EXPECT_EQ(0, looksSoFar()) << "no one is logged on";
    const std::string id = sessions.open("Admin", nullptr);
    sampler.sampleOnce();
    EXPECT_EQ(1, looksSoFar());
    // Its own thread looks again, without a page.
    sampler.start();
    {
        std::unique_lock<std::mutex> guard(lock);
        EXPECT_TRUE(looked.wait_for(guard, std::chrono::seconds(20), [&] { return looks >= 3; }));
    }
    sampler.stop();
    EXPECT_FALSE(rate.rates("app", DoneRate::Clock::now()).empty());
    sessions.close(id);
    const int before = looksSoFar();
    sampler.sampleOnce();
    EXPECT_EQ(before, looksSoFar()) << "logged off";
    console::ConsoleSessions expired(std::chrono::seconds(0));
    expired.open("Admin", nullptr);
    console::DoneSampler late(applications, expired, rate);
    late.sampleOnce();
    EXPECT_EQ(before, looksSoFar()) << "the session expired";
}

TEST(ConsoleChartsTest, TheRateChartScalesToThePeakAndPlacesPointsByTheirAge) {
    const std::string svg = console::rateChart({{{600, 0}, {300, 4}, {0, 2}}, 600}, 600);
    EXPECT_NE(std::string::npos, svg.find("<polyline class=\"rate\" points=\"0.0,39.0 90.0,1.0 180.0,20.0\"")) << svg;
    EXPECT_NE(std::string::npos, svg.find("over the last 10 minutes, at most 4.0</title>")) << svg;
    EXPECT_NE(std::string::npos, svg.find(">4.0/s</text>")) << svg;
    EXPECT_EQ(std::string::npos, svg.find("class=\"span\"")) << svg;
    // Looks that reach back less than the span say how far they do.
    const std::string part = console::rateChart({{{100, 1}, {0, 2}}, 125}, 600);
    EXPECT_NE(std::string::npos, part.find("over the last 125 seconds only (the console counts while a user is "
                                           "logged on), at most 2.0</title>"))
        << part;
    EXPECT_NE(std::string::npos, part.find(">last 125 s</text>")) << part;
    const std::string empty = console::rateChart({}, 600);
    EXPECT_EQ(std::string::npos, empty.find("<polyline")) << empty;
    EXPECT_NE(std::string::npos, empty.find("<title>no tasks done per second yet</title>")) << empty;
    // Nothing done: a flat line at the bottom.
    const std::string idle = console::rateChart({{{5, 0}, {0, 0}}, 600}, 600);
    EXPECT_NE(std::string::npos, idle.find("points=\"178.5,39.0 180.0,39.0\"")) << idle;
}

TEST(ConsoleChartsTest, TheApplicationsPageShowsInstancesTheSlotWaitAndEachChart) {
    std::vector<console::ApplicationRow> rows(2);
    rows[0].name = "running";
    rows[0].state = "enabled";
    rows[0].sessionManager = "h1:42";
    rows[0].orkState = "Running";
    rows[0].instances = 3;
    rows[1].name = "waiting";
    rows[1].state = "enabled";
    rows[1].orkState = console::WAITING_FOR_SLOT_STATE;
    const std::string page = console::applicationsPage("admin", rows, {{"running", {{{5, 1}, {0, 2}}, 600}}}, "");
    EXPECT_NE(std::string::npos, page.find("<td>enabled</td><td>h1:42</td><td class=\"number\">3</td>")) << page;
    EXPECT_NE(std::string::npos,
              page.find("<td>enabled</td><td class=\"waiting\">waiting for a session-manager slot</td>"))
        << page;
    // A chart for each, a line only where there are rates.
    const auto count = [&page](const char* text) {
        const testing_util::Regex pattern(text);
        return static_cast<long>(testing_util::regexFindAll(page, pattern).size());
    };
    EXPECT_EQ(2, count("<svg class=\"chart\"")) << page;
    EXPECT_EQ(1, count("<polyline")) << page;
}

TEST(ConsoleChartsTest, TheCurrentHostIsTheFirstOfATasksHosts) {
    EXPECT_EQ("h2", console::currentHost("h2;h1"));
    EXPECT_EQ("h1", console::currentHost("h1"));
    EXPECT_EQ("", console::currentHost(""));
}

// A session record's instances by host: busy and idle on each, a host that
// comes twice summed, an entry that does not read as one left out.
TEST(ConsoleChartsTest, ASessionsInstancesByHostAreReadFromItsRecord) {
    using Counts = std::map<std::string, console::InstanceCounts>;
    const struct {
        const char* text;
        Counts expected;
    } cases[] = {
        {"", {}},
        {"h1|2|1;", {{"h1", {2, 1}}}},
        {"h1|2|1;h2|0|3;h1|1|0", {{"h1", {3, 1}}, {"h2", {0, 3}}}},
        {"odd|name|1|0;", {{"odd|name", {1, 0}}}},
        {"h1|x|1;|1|1;h2|1;h3||1;h4|1|-1;h5|1|99999999999;h6|4|0;", {{"h6", {4, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, console::instancesByHost(c.text));
    }
}

}  // namespace
