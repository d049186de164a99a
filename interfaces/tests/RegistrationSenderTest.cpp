// The director's sender of IOrkRegisterResp as its table has it: the
// callback record adds nothing to a body, an empty clean-up list is its
// count 0, the first null pointer argument is the one reported, and a sender
// without a proxy refuses every call with -9 and keeps nothing of it.
#include "interfaces/tests/BytePattern.h"
#include "messaging/tests/CallTestSupport.h"
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/director/IOrkRegisterResp.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <string>

namespace {

using interfacetest::bodyOf;
using interfacetest::hexOf;
using interfacetest::matchesPattern;

// Checks the sender in two ways, neither of which needs a connection: the bytes a _Call object
// marshals from its arguments, and what the sender's methods return and log when a call cannot go
// out. The fixture gives each test a new sender built on a null proxy, along with one set of
// arguments for its calls. The null pointer check comes before the look at the proxy, so a call
// has to be complete to get as far as -9.
TEST(RegistrationSenderBodyTest, TheCallbackRecordAddsNothingAndAnEmptyListIsItsCount) {
    const IOrkCallBack record;
    const ACE_CString app("a");
    const std::string getAppInfo = bodyOf(IOrkRegisterResp::getAppInfo_Call(&record, "c1", "o1", &app));
    // 26 is the byte order mark with 3 bytes of padding (4), then "c1" and "o1" as length, text
    // with terminator and one padding byte (8 each), then "a" as length and two bytes (6). A
    // record that was written would make the body longer.
    EXPECT_EQ(26u, getAppInfo.size());
    EXPECT_TRUE(matchesPattern("01??????" "03000000" "633100" "??" "03000000" "6f3100" "??" "02000000" "6100",
                               hexOf(getAppInfo)))
        << hexOf(getAppInfo);
    const VorMessageBlockVector none;
    const std::string cleanup = bodyOf(IOrkRegisterResp::cleanupApplications_Call(none));
    EXPECT_TRUE(matchesPattern("01??????" "00000000", hexOf(cleanup))) << hexOf(cleanup);
}

class RegistrationSenderTest : public ::testing::Test {
protected:
    // The sender is given up through destroy(), not delete. This also runs when an ASSERT has
    // ended the test early.
    void TearDown() override { sender->destroy(); }

    IOrkRegisterRespClient* sender = new IOrkRegisterRespClient(nullptr);
    const IOrkCallBack record;
    const ACE_CString user{"u"}, app{"a"}, text{"t"};
    TaskIdList ids;
    VorErrorInfo error{-5, "", "", "", {}};
    ACE_Message_Block profile{size_t(1)};
    VorMessageBlockVector applications;
};

TEST_F(RegistrationSenderTest, TheFirstNullPointerInArgumentOrderIsReported) {
    coretest::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    EXPECT_EQ(-1, sender->getSessionInfo(&record, "c", "o", nullptr, 1));
    // taskIds and the argument after it are both null, yet one line is expected for this call, so
    // checking stops at the first null.
    EXPECT_EQ(-1, sender->terminateTask(&user, &record, "c", "o", &app, 1, nullptr, nullptr, &text));
    std::vector<std::string> asserted;
    // Cutting at " Line:" keeps the source line number out of the comparison, so edits to the
    // sender do not break the test.
    for (const auto& line : log.lines()) asserted.push_back(line.message.substr(0, line.message.find(" Line:")));
    EXPECT_EQ((std::vector<std::string>{"VOR_ASSERT: <sqlQuery != 0> failed File: IOrkRegisterRespClient",
                                        "VOR_ASSERT: <taskIds != 0> failed File: IOrkRegisterRespClient"}),
              asserted);
}

TEST_F(RegistrationSenderTest, WithoutAProxyEveryCallIsMinusNineAndFreed) {
    const std::function<int()> calls[] = {
        [&] { return sender->ping(); },
        [&] { return sender->orkRegistered("o"); },
        [&] { return sender->orkRegisterFailed("o", &error); },
        [&] { return sender->orkUnregistered("o"); },
        [&] { return sender->orkUnregisteredFailed("o", &error); },
        [&] { return sender->getAppInfo(&record, "c", "o", &app); },
        [&] { return sender->getSessionInfo(&record, "c", "o", &text, 1); },
        [&] { return sender->getTaskInfo(&record, "c", "o", &text, 1); },
        [&] { return sender->terminateTask(&user, &record, "c", "o", &app, 1, &ids, &text, &text); },
        [&] { return sender->terminateSession(&user, &record, "c", "o", &app, 1, &text, &text); },
        [&] { return sender->stopSession(&user, &record, "c", "o", &app, 1, &text, &text); },
        [&] { return sender->resumeSession(&user, &record, "c", "o", &app, 1, &text, &text); },
        [&] { return sender->modSession(&user, &record, "c", "o", &app, 1, &text, &text); },
        [&] { return sender->disableApp(&record, "c", "o", &app); },
        [&] { return sender->shutdownApp(&record, "c", "o", &app); },
        [&] { return sender->setLogLevel(&record, "c", "o", &app, &text, 4); },
        [&] { return sender->syncLogLevel(&app, &text, 4); },
        [&] { return sender->prestartApplication("o", &profile); },
        [&] { return sender->restartApplication("o", &profile); },
        [&] { return sender->cleanupApplications(applications); },
    };
    ASSERT_EQ(20u, std::size(calls));
    // This round also comes first so that memory allocated once, on first use, is already counted
    // in the figure taken next.
    for (const auto& call : calls) EXPECT_EQ(-9, call());
    const size_t before = mallinfo2().uordblks;
    // 1000 rounds of 20 calls may add less than 262144 bytes in use. One method that kept 263
    // bytes per call would exceed that alone.
    for (int i = 0; i < 1000; ++i)
        for (const auto& call : calls) call();
    EXPECT_LT(mallinfo2().uordblks, before + 256 * 1024);
}

}  // namespace
