/*
 * Feeds hand-made input to parseTrace and hopsOf, so neither perf nor running processes are
 * needed. The first test checks parsing and time order from literal trace lines; the second builds
 * calls with known gaps and checks the medians.
 */
#include "bench/stack/HopTrace.h"

#include <gtest/gtest.h>

// The hop breakdown of bench_endtoend --hops, from perf trace's text.
namespace {

using bench::Role;
using bench::SocketCall;

TEST(HopTrace, ParsesTheSocketCallsOfKnownThreads) {
    // Thread 30 has no role below, and the line of thread 40 has no start time. The sendmsg stands
    // after a recvfrom that began later, so the order checked below comes from the sort.
    const std::string text =
        "     1.000 ( 0.004 ms): bench_endtoend/10 writev(fd: 5, vec: 0x7f00, vlen: 2)          = 1100\n"
        "     1.020 ( 0.010 ms): ork/20 read(fd: 7, buf: 0x7f00, count: 65536)                  = 1100\n"
        "     1.030 ( 0.001 ms): lum/30 read(fd: 7, buf: 0x7f00, count: 65536)                  = 1100\n"
        "         ? (         ): tep/40  ... [continued]: read())                                = 1100\n"
        "     1.060 ( 0.002 ms): tep/41 recvfrom(fd: 9, ubuf: 0x7f00, size: 4096)               = -11\n"
        "     1.050 ( 0.002 ms): ork/21 sendmsg(fd: 8, msg: 0x7f00)                             = 1200\n";
    const std::vector<SocketCall> calls =
        bench::parseTrace(text, {{10, Role::CLIENT}, {20, Role::SESSION_MANAGER}, {21, Role::SESSION_MANAGER},
                                 {40, Role::INSTANCE_MANAGER}, {41, Role::INSTANCE_MANAGER}});
    ASSERT_EQ(4u, calls.size()) << "an unknown thread's call and a continued one without its time are left out";
    EXPECT_DOUBLE_EQ(1000, calls[0].atUs);
    EXPECT_TRUE(calls[0].write);
    EXPECT_EQ(1100, calls[0].bytes);
    // 1.020 ms plus 0.010 ms is 1030 us.
    EXPECT_DOUBLE_EQ(1030, calls[1].atUs) << "a read counts when it returned";
    EXPECT_FALSE(calls[1].write);
    EXPECT_EQ(Role::SESSION_MANAGER, calls[2].role);
    EXPECT_TRUE(calls[2].write);
    EXPECT_DOUBLE_EQ(1050, calls[2].atUs) << "ordered by time";
    // A failed call is kept with its negative result; dropping it is left to the size limit in
    // hopsOf.
    EXPECT_EQ(-11, calls[3].bytes);
}

// Two whole round trips 10 us a hop and 20 us a hop, one broken off by the
// next send, and small calls (acknowledgements, confirmations) between them.
TEST(HopTrace, MediansOverTheWholeChainsOnly) {
    // Spelled out again because CHAIN is private to HopTrace.cpp; a change to the chain has to be
    // made in both.
    const std::pair<Role, bool> chain[] = {
        {Role::CLIENT, true},           {Role::SESSION_MANAGER, false}, {Role::SESSION_MANAGER, true},
        {Role::INSTANCE_MANAGER, false}, {Role::INSTANCE_MANAGER, true}, {Role::SERVICE, false},
        {Role::SERVICE, true},          {Role::INSTANCE_MANAGER, false}, {Role::INSTANCE_MANAGER, true},
        {Role::SESSION_MANAGER, false}, {Role::SESSION_MANAGER, true},  {Role::CLIENT, false},
    };
    std::vector<SocketCall> calls;
    double at = 0;
    // Moves the clock on by one hop after every step, the last one included.
    auto roundTrip = [&](double hop, size_t steps) {
        for (size_t step = 0; step < steps; ++step) {
            calls.push_back({at, chain[step].first, chain[step].second, 1100});
            // Without the size limit, this read would pass for the session manager's step after
            // the client's send and make that hop 1 us long.
            calls.push_back({at + 1, Role::SESSION_MANAGER, false, 40});
            at += hop;
        }
    };
    roundTrip(10, 12);
    // The last read is at 110 and the clock already at 120, so the next send falls at 210.
    at += 90;  // the client's read to its next send: 100 and 200
    roundTrip(20, 5);
    roundTrip(20, 12);
    at += 180;
    // A lone send is enough to end the second pause.
    roundTrip(30, 1);
    int matched = 0;
    const std::vector<bench::Hop> hops = bench::hopsOf(calls, 1024, matched);
    EXPECT_EQ(2, matched);
    ASSERT_EQ(12u, hops.size());
    // Each hop has the samples 10 and 20, and the median expected of two is the upper one. The
    // last hop has 100 and 200.
    for (size_t hop = 0; hop + 1 < hops.size(); ++hop) EXPECT_DOUBLE_EQ(20, hops[hop].medianUs) << hops[hop].name;
    EXPECT_EQ("client: result read to next send", hops.back().name);
    EXPECT_DOUBLE_EQ(200, hops.back().medianUs);
}

}  // namespace
