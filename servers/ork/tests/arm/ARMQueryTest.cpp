// The administrator's queries over the sessions of app1: the application
// summary, session records under a cap, task records of one session, and
// one session's task summary.
#include "servers/ork/tests/ARMSessionFixture.h"
#include "interfaces/director/AppOutput.h"

namespace {

using sessiontest::makeTask;

class ARMQueryTest : public ARMSessionFixture {
protected:
    // The session's counts: running, error, cancelled and done as given,
    // and pending tasks queued.
    void setCounts(const Ref<ISSN>& session, int32_t running, int32_t error, int32_t done, int32_t pending) {
        SSN& real = dynamic_cast<SSN&>(*session);
        SSNTestAccess::setCounts(real, running, error, 0, done);
        for (int32_t i = 0; i < pending; ++i) SSNTestAccess::queue(real, makeTask(session, 100 + i));
    }
    std::vector<uint32_t> sessionQuery(const char* condition, uint32_t cap) {
        FilterPtr chosen = filter(condition);
        std::vector<SessionInfo> records;
        EXPECT_EQ(0, manager->getSessionInfo(chosen.get(), cap, records)) << condition;
        std::vector<uint32_t> found;
        for (const SessionInfo& record : records) found.push_back(record.sessionId);
        return found;
    }
};

TEST_F(ARMQueryTest, TheSummaryCountsSessionsAndTasksButNotThePendingTasksOfSuspendedSessions) {
    Ref<ISSN> running = open();
    Ref<ISSN> paused = open();
    setCounts(running, 1, 2, 3, 4);
    setCounts(paused, 5, 6, 7, 8);
    FilterPtr second = filter("sessionId = \"2\"");
    ASSERT_EQ(0, manager->suspendSession(second.get(), "pause"));

    AppOutput info;
    ASSERT_EQ(0, manager->getAppInfo(info));
    EXPECT_EQ(1u, info.counters[AppOutput::OPEN_SESSIONS]);
    EXPECT_EQ(1u, info.counters[AppOutput::SUSPENDED_SESSIONS]);
    EXPECT_EQ(6u, info.counters[AppOutput::RUNNING_TASKS]);
    EXPECT_EQ(4u, info.counters[AppOutput::PENDING_TASKS]);
    EXPECT_EQ(10u, info.counters[AppOutput::DONE_TASKS]);
    EXPECT_EQ(8u, info.counters[AppOutput::ERROR_TASKS]);
    EXPECT_EQ(0, info.values[AppOutput::LAST_SESSION_ABORT_TIME]);
}

TEST_F(ARMQueryTest, ASessionQueryKeepsToItsCapAndANamedSessionMustMatchTheRestToo) {
    for (int i = 0; i < 5; ++i) open("Plain", "", i % 2 ? "ann" : "bob");
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), sessionQuery("appName = \"app1\"", 2));
    EXPECT_EQ(std::vector<uint32_t>{}, sessionQuery("appName = \"app1\"", 0));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 5}), sessionQuery("userName = \"bob\"", 10));
    EXPECT_EQ(std::vector<uint32_t>{4}, sessionQuery("appName = \"app1\" and sessionId = \"4\"", 0));
    EXPECT_EQ(std::vector<uint32_t>{}, sessionQuery("userName = \"bob\" and sessionId = \"4\"", 10));

    FilterPtr zero = filter("sessionId = \"0\"");
    std::vector<SessionInfo> records;
    EXPECT_EQ(code(0x89007d14), manager->getSessionInfo(zero.get(), 10, records));
    delete vor::takeLastError();
}

TEST_F(ARMQueryTest, ATaskQueryNeedsTheSessionItNames) {
    Ref<ISSN> session = open();
    setCounts(session, 0, 0, 0, 2);
    TaskInfoList records;
    FilterPtr unnamed = filter("appName = \"app1\"");
    EXPECT_EQ(code(0x89007d14), manager->getTaskInfo(unnamed.get(), 10, records));
    EXPECT_EQ((std::vector<std::string>{"0", "app1", "4294967295"}), lastError().arguments);
    FilterPtr absent = filter("sessionId = \"9\"");
    EXPECT_EQ(code(0x89007d09), manager->getTaskInfo(absent.get(), 10, records));
    delete vor::takeLastError();
    FilterPtr named = filter("sessionId = \"1\"");
    ASSERT_EQ(0, manager->getTaskInfo(named.get(), 10, records));
    EXPECT_EQ(2u, records.size());
}

TEST_F(ARMQueryTest, TheTaskSummaryTotalsDonePendingErrorAndCancelledButNotRunning) {
    Ref<ISSN> session = open();
    setCounts(session, 4, 1, 3, 2);
    EXPECT_STREQ("'total=6;done=3;pending=2;error=1;cancelled=0'", manager->getTasksSummary(session).c_str());
}

}  // namespace
