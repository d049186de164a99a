// The administration manager in one process with the real resource
// manager of app1 (consumer "/c1") and its sessions, and the users of a
// stack folder: query answers as XML records, the access check and the
// session and task controls, log levels, and the shutting-down refusal.
#include "testing/Gate.h"
#include "servers/ork/arm/ARM.h"
#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/tests/RecordingResManager.h"
#include "interfaces/director/AppOutput.h"
#include "servers/ork/tests/ARMTestAccess.h"
#include "testing/ErrorExpectations.h"
#include "testing/GuardUsers.h"
#include "testing/LogCollector.h"
#include "servers/ork/admin/OrkAdminManager.h"
#include "testing/ScopedEnv.h"
#include "servers/ork/tests/SessionFixture.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/history/IHistoricable.h"
#include "testing/TempDir.h"

#include <log4cxx/logger.h>

#include <condition_variable>
#include <mutex>

namespace {

// What the access check answers when the user's roles do not cover the request.
const int32_t NO_ROLE = code(0x890080f6);

// The keyword is matched in capitals: a lower-case "where" yields an empty text. The split is at
// the first match, so a second WHERE stays in the result, as does the blank after the first.
TEST(AdminXmlTest, TheWherePartIsWhatFollowsTheFirstWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"select * from sessions WHERE appName = \"a\"", " appName = \"a\""},
        {"WHERE a = \"1\" WHERE b", " a = \"1\" WHERE b"},
        {"select * where appName = \"a\"", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.second, OrkAdminManager::getWhereClause(c.first).c_str()) << c.first;
}

// Markup characters are put both in fields that are escaped and in fields that are written as they
// stand, so a change to either group shows up.
TEST(AdminXmlTest, SessionRecordsEscapeTheirTextsButNotStateOrHistorySettings) {
    SessionInfo first;
    first.sessionId = 7;
    first.state = "Open<&>";
    first.comment = "\" & ' < >";
    first.persistSessionHistory = "a<b";
    first.persistTaskHistory = "c&d";
    first.failIfTaskFail = true;
    first.totNumRerunTask = -3;
    // Above 4294967295, the largest 32-bit value, so a size cut down to 32 bits on the way to the
    // text would fail the check.
    first.commonDataSize = 5000000000ULL;
    first.instanceHosts = "h<1|2|0;h2|0|1;";
    SessionInfo second;
    second.sessionId = 8;
    ACE_CString xml;
    OrkAdminManager::formatSessionInfo({first, second}, xml);
    const std::string text = xml.c_str();
    // Position 0 means that the answer starts with this record, with nothing in front of it.
    EXPECT_EQ(0u, text.find("<item>\n\t<sessionId>7</sessionId>\n\t<state>Open<&></state>\n\t<priority>0</priority>\n"));
    for (const char* element :
         {"\t<comment>&quot; &amp; &apos; &lt; &gt;</comment>\n", "\t<persistSessionHistory>a<b</persistSessionHistory>\n",
          "\t<persistTaskHistory>c&d</persistTaskHistory>\n", "\t<failIfTaskFail>true</failIfTaskFail>\n",
          "\t<recoverable>false</recoverable>\n", "\t<totNumRerunTask>-3</totNumRerunTask>\n",
          "\t<commonDataSize>5000000000</commonDataSize>\n", "\t<fromHost></fromHost>\n",
          "\t<service></service>\n\t<endTime>0</endTime>\n\t<comment>"})
        EXPECT_NE(std::string::npos, text.find(element)) << element;
    // Back to back, no line end after the closing tag; the instances by host
    // last, escaped.
    EXPECT_NE(std::string::npos, text.find("<protocolVersion>3</protocolVersion>\n\t<instanceHosts>h&lt;1|2|0;h2|0|1;"
                                           "</instanceHosts>\n</item><item>\n\t<sessionId>8<"));
    EXPECT_EQ("</item>", text.substr(text.size() - 7));

    // An empty list must leave the caller's text alone, so a formatter that clears its output
    // first would fail here.
    ACE_CString untouched("kept");
    OrkAdminManager::formatSessionInfo({}, untouched);
    EXPECT_STREQ("kept", untouched.c_str());
}

// With the time fixed at 1000: not started gives 0, started at 400 and still running gives 1000 -
// 400 = 600, and ended at 700 gives 700 - 400 = 300. A start of 0 with an end of 50 gives 50 - 0 =
// 50.
TEST(AdminXmlTest, ATasksRunTimeIsReckonedAtAnswerTime) {
    struct Case {
        int32_t start, end;
        int32_t runTime;
    };
    const time_t now = 1000;
    const Case cases[] = {{0, 0, 0}, {400, 0, 600}, {400, 700, 300}, {0, 50, 50}};
    for (const Case& c : cases) {
        TaskInfoList records(1);
        records[0].taskId = 4;
        records[0].startTime = c.start;
        records[0].endTime = c.end;
        records[0].comment = "<x>";
        records[0].state = "Done&";
        ACE_CString xml;
        OrkAdminManager::formatTaskInfo(records, now, xml);
        // The run time is written back into the caller's record as well as into the XML, which is
        // why the list is not a temporary.
        EXPECT_EQ(c.runTime, records[0].runTime);
        EXPECT_NE(std::string::npos, std::string(xml.c_str()).find("\t<runTime>" + std::to_string(c.runTime) + "</runTime>\n")) << xml.c_str();
        EXPECT_EQ(0, std::string(xml.c_str()).find("<item>\n\t<taskId>4</taskId>\n\t<state>Done&</state>\n"));
        EXPECT_NE(std::string::npos,
                  xml.find("<orkVersion>4.0.0</orkVersion>\n\t<protocolVersion>3</protocolVersion>\n\t"
                           "<lastFailureReason></lastFailureReason>\n\t<comment>&lt;x&gt;</comment>\n</item>"));
    }
}

// app1 served by this process with the stack's users: "owner" and "other"
// hold role 3 on /c1, "admin" role 1 on another consumer, "nobody" none.
class AdminManagerTest : public SessionFixture {
protected:
    // The order matters: the store folders, the home folder and the users are all in place before
    // the resource manager is made, so nothing it reads at its start is from outside the test's
    // folders.
    void SetUp() override {
        SessionFixture::SetUp();
        reloadWithStoresIn(dir.path());
        history().path = dir.path().c_str();
        home.reset(new testing_util::ScopedEnv("KELO_HOME", stack.path().c_str()));
        for (const auto& user : std::vector<std::pair<std::string, std::string>>{
                 {"owner", "3=/c1"}, {"other", "3=/c1"}, {"admin", "1=/x"}, {"nobody", ""}}) {
            std::vector<std::string> roles;
            // An empty role text means no role at all, not a role with an empty name.
            if (!user.second.empty()) roles.push_back(user.second);
            ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), user.first, "Passw0rd-long", roles));
        }
        Ref<IARM> made;
        // The manager comes from the process-wide ARMManager, the same place the administration
        // manager's calls by application name have to find it.
        ASSERT_EQ(0, ARMManager::instance()->getARM(Ref<IApplicationProfile>(profile.get()), made,
                                                    ARMManager::DIRECTOR_LINK));
        manager = dynamic_cast<ARM*>(made.get());
        ASSERT_TRUE(manager);
    }
    void TearDown() override {
        // Ends the resource managers while the fixture they were built on still stands. ARMManager
        // outlives the test, so app1 would otherwise be left over for the next one.
        ARMManager::instance()->cleanup();
        SessionFixture::TearDown();
    }

    // Opens a session on behalf of the user. The user travels as a submission attribute, and it is
    // this name that queries show as userName and that decides whose session it is. The tests
    // count on ids in order of opening: 1, then 2.
    Ref<ISSN> open(const char* user, const char* type = "Plain") {
        SessionRequest* request = new SessionRequest();
        request->name = "s";
        request->type = type;
        // Names and values are parallel lists, so the two must be pushed together.
        request->attributes.names.push_back(attributeNames::submissionUser);
        request->attributes.values.push_back(user);
        Ref<ISSN> session;
        EXPECT_EQ(0, manager->createSession(request, frontEnd.get(), session));
        return session;
    }

    // Members go in reverse order: the reference to the manager first, then the environment
    // setting, and the folders last, after their users are done with them.
    testing_util::TempDir dir, stack;
    orktest::RecordingResManager xrm;
    std::unique_ptr<testing_util::ScopedEnv> home;
    Ref<ARM> manager;
    OrkAdminManager* admin = OrkAdminManager::instance();
};

TEST_F(AdminManagerTest, QueriesSelectTheApplicationsSessionsAndRefuseWhileShuttingDown) {
    Ref<ISSN> first = open("owner");
    Ref<ISSN> second = open("other");
    int32_t count = -1;
    ACE_CString xml;
    // The second argument caps the number of records; 10 leaves room for both sessions.
    ASSERT_EQ(0, admin->getSessionInfo("select * WHERE appName = \"app1\"", 10, count, xml));
    EXPECT_EQ(2, count);
    EXPECT_NE(std::string::npos, xml.find("<userName>other</userName>"));
    // Cleared so that the check for a record at position 0 speaks of this answer alone.
    xml = "";
    ASSERT_EQ(0, admin->getSessionInfo("WHERE appName = \"app1\" and sessionId = \"2\"", 10, count, xml));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0u, std::string(xml.c_str()).find("<item>\n\t<sessionId>2</sessionId>"));
    xml = "";
    // Both sessions match, but the cap of 1 is kept and count gives the records returned, not the
    // matches.
    ASSERT_EQ(0, admin->getSessionInfo("WHERE appName = \"app1\"", 1, count, xml));
    EXPECT_EQ(1, count);

    // A session without tasks is a success with count 0, whereas session 9, which does not exist,
    // is an error.
    ASSERT_EQ(0, admin->getTaskInfo("WHERE appName = \"app1\" and sessionId = \"1\"", 10, count, xml));
    EXPECT_EQ(0, count);
    EXPECT_EQ(code(0x89007d09), admin->getTaskInfo("WHERE appName = \"app1\" and sessionId = \"9\"", 10, count, xml));
    // The error taken belongs to the caller. Deleting it also empties the slot, so a later check
    // cannot pick up this one.
    delete vor::takeLastError();

    AppOutput info;
    ASSERT_EQ(0, admin->getAppInfo("app1", info));
    EXPECT_EQ(2u, info.counters[0]);

    bool ready = false;
    // From here the administration manager refuses requests until shutdownRollBack. It is one
    // object for the whole process, so without the roll-back later tests would be refused too.
    ASSERT_EQ(0, admin->notifyAboutShutdown(ready));
    EXPECT_TRUE(ready);
    // Refused before the text is looked at.
    EXPECT_EQ(ADMIN_SHUTTING_DOWN, admin->getSessionInfo("WHERE (", 10, count, xml));
    EXPECT_EQ(ADMIN_SHUTTING_DOWN, lastError().code);
    EXPECT_EQ(ADMIN_SHUTTING_DOWN, admin->getAppInfo("app1", info));
    delete vor::takeLastError();
    ASSERT_EQ(0, admin->shutdownRollBack());
    // The same query is answered again, so the roll-back leaves no trace of the refusal.
    EXPECT_EQ(0, admin->getSessionInfo("WHERE appName = \"app1\"", 10, count, xml));
}

// Session 1 belongs to "owner" and session 2 to "other". Both users hold the same role on the
// consumer, so the refusals between them come from who opened the session.
TEST_F(AdminManagerTest, TheAccessCheckComesFirstAndASessionIdLimitsTheRequestToThatSession) {
    Ref<ISSN> first = open("owner");
    Ref<ISSN> second = open("other");
    const ACE_CString everything("select * WHERE appName = \"app1\"");

    // An unknown session is named before anything else is looked at.
    EXPECT_EQ(ADMIN_NO_SUCH_SESSION, admin->terminateSession("owner", "app1", 9, everything, "c"));
    // The arguments are the bare session id and the id qualified by the application.
    EXPECT_EQ((std::vector<std::string>{"9", "app1:9"}), lastError().arguments);
    // The whole application needs more than a role of kind 3.
    EXPECT_EQ(NO_ROLE, admin->stopSession("owner", "app1", 0, everything, "c"));
    EXPECT_EQ((std::vector<std::string>{"owner", "/c1"}), lastError().arguments);
    // Someone else's session: refused.
    EXPECT_EQ(NO_ROLE, admin->terminateSession("other", "app1", 1, everything, "c"));
    delete vor::takeLastError();

    bool ready = false;
    ASSERT_EQ(0, admin->notifyAboutShutdown(ready));
    // While shutting down, a user without a role still gets the role error, and a user who passes
    // the check gets the shutting-down one. The pair shows that the access check runs first.
    EXPECT_EQ(NO_ROLE, admin->terminateSession("nobody", "app1", 0, everything, "c"));
    delete vor::takeLastError();
    EXPECT_EQ(ADMIN_SHUTTING_DOWN, admin->terminateSession("owner", "app1", 1, everything, "c"));
    delete vor::takeLastError();
    ASSERT_EQ(0, admin->shutdownRollBack());

    // The owner of session 1 names it: only session 1 ends, whatever the query selects.
    ASSERT_EQ(0, admin->terminateSession("owner", "app1", 1, everything, "bye"));
    EXPECT_EQ(SessionAborted, first->getState());
    EXPECT_EQ(SessionOpen, second->getState());

    // A role of kind 1 acts on what the query selects.
    ASSERT_EQ(0, admin->stopSession("admin", "app1", 0, "", "\" & ' < >"));
    EXPECT_EQ(SessionSuspended, second->getState());
    int32_t count = 0;
    ACE_CString xml;
    ASSERT_EQ(0, admin->getSessionInfo("WHERE appName = \"app1\" and sessionId = \"2\"", 10, count, xml));
    EXPECT_NE(std::string::npos, xml.find("\t<state>Suspended</state>\n"));
    // The comment given to stopSession comes back in the query's record, escaped.
    EXPECT_NE(std::string::npos, xml.find("\t<comment>&quot; &amp; &apos; &lt; &gt;</comment>\n")) << xml;
    // The query need not name the application, which is passed on its own.
    ASSERT_EQ(0, admin->resumeSession("admin", "app1", 0, "WHERE sessionId = \"2\"", "back"));
    EXPECT_EQ(SessionOpen, second->getState());
    // A condition without a value is refused, and the error carries the query text as its second
    // argument.
    EXPECT_EQ(code(0x8d00ea69), admin->modSession("admin", "app1", 0, "WHERE sessionId = ", "priority=7"));
    EXPECT_EQ("WHERE sessionId = ", lastError().arguments.at(1));
    // The priority must lie within 1 to 10000. The error gives the value asked for, then the two
    // bounds.
    EXPECT_EQ(code(0x89007d53), admin->modSession("admin", "app1", 0, "", "priority=20000"));
    EXPECT_EQ((std::vector<std::string>{"20000", "1", "10000"}), lastError().arguments);
    // Role 3 is enough here because "other" names its own session; the empty query does not matter
    // once a session id is given.
    ASSERT_EQ(0, admin->modSession("other", "app1", 2, "", "priority=7"));
    EXPECT_EQ(7, second->getPriority());

    std::vector<TaskKillResult*> results;
    // Neither task exists, yet the call succeeds: there is one result for each id asked for, with
    // killed at 0. The results are handed over, and the caller deletes them.
    ASSERT_EQ(0, admin->terminateTask("other", "app1", 2, {5, 6}, "", "why", results));
    EXPECT_EQ(2u, results.size());
    for (TaskKillResult* result : results) {
        EXPECT_EQ(0, result->killed);
        delete result;
    }
}

// Holds the history writer inside its write until opened, as a disk that
// lags would.
class HeldHistoryWrite : public IHistoricable, public testing_util::Gate {
public:
    // Runs on the history writer's thread and blocks it in pass(), so whatever is queued behind
    // this entry stays queued until the test calls open().
    int32_t onLogHistory(const Ref<IHistoryLogger>&) override {
        pass();
        return 0;
    }
    int32_t getHistoryTableName(ACE_CString& table) override {
        table = "task";
        return 0;
    }
};

// A session closed just before a task query has left the live table while
// its tasks' rows still wait for the writer; the director reads the files
// once the answer is in, so the failed look-up waits for those rows as a
// found session's query does (here up to its bound, the writer being held).
TEST_F(AdminManagerTest, ATaskQueryOfASessionJustClosedWaitsForItsQueuedHistoryRows) {
    // The type is one whose task rows go to the history; the Canceled row read at the end depends
    // on it.
    Ref<ISSN> session = open("owner", "AllTaskHistory");
    ASSERT_NE(0u, sessiontest::submit(session));
    HistoryManager* history = manager->getHistoryManager();
    ASSERT_TRUE(history);
    Ref<HeldHistoryWrite> held(new HeldHistoryWrite());
    ASSERT_EQ(0, history->queueRequest(Ref<IHistoricable>(held.get()), true));
    // The writer must be inside the held entry before the session closes. Otherwise it could write
    // the canceled task's row first, and the query would find nothing to wait for.
    ASSERT_TRUE(held->waitEntered());
    ASSERT_EQ(0, manager->closeSession(session->getId()));

    // Attached after the close, so the lines counted below come from the query.
    testing_util::LogCollector log("ork.adminmgr.OrkAdminManager");
    int32_t count = -1;
    ACE_CString xml;
    // The look-up still fails with the unknown-session error; the wait delays that answer but does
    // not change it.
    EXPECT_EQ(code(0x89007d09), admin->getTaskInfo("WHERE appName = \"app1\" and sessionId = \"1\"", 10, count, xml));
    delete vor::takeLastError();
    EXPECT_EQ(0, count);
    size_t waits = 0;
    // Counts the lines instead of testing for one, since waiting twice for the same rows would be
    // wrong too.
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("finished records were still queued") != std::string::npos) ++waits;
    EXPECT_EQ(1u, waits)
        << "the answer waited for the canceled task's queued row";
    held->open();
    // Once the gate is open the queue must drain before the file is read, or the row might not be
    // there yet.
    ASSERT_TRUE(history->waitForQueuedWrites(std::chrono::seconds(60)));
    EXPECT_NE(std::string::npos, testing_util::readFile(dir.file("app1_task.kelodb")).find("Canceled"))
        << "the row the answer waited for";
}

// The level numbers used here are 5 for debug and 3 for info. Names of this process's own loggers
// are applied on the spot; other names are remembered for the application and sent to its instance
// managers.
TEST_F(AdminManagerTest, LogLevelsSetLocalLoggersOrAreRememberedAndForwarded) {
    class RecordingTep : public sessiontest::FakeTep {
    public:
        RecordingTep() : FakeTep("tep1", "h1", 11) {}
        // Notes the calls in order as "name=level", which lets one comparison check content, order
        // and repeats.
        int32_t setLogLevel(const ACE_CString& name, int32_t level) override {
            sent.push_back(std::string(name.c_str()) + "=" + std::to_string(level));
            return 0;
        }
        std::vector<std::string> sent;
    };
    Ref<RecordingTep> tep(new RecordingTep());
    // The instance manager has to belong to the resource manager, or forwarded levels would have
    // nobody to reach.
    ARMTestAccess::provision(*manager, Ref<IVorTep>(tep.get()));
    // The double never reports its clean-up: the teardown need not sit out the grace period.
    ARMTestAccess::setCleanupPause(*manager, [] {});
    log4cxx::LoggerPtr own = log4cxx::Logger::getLogger("ork.frontend.Session");
    log4cxx::LoggerPtr foreign = log4cxx::Logger::getLogger("Foo.bar");

    for (const char* name : {"ORK_ALL", "Ork_All"}) {
        // Set back to error on each turn, so the second spelling has to do the work itself and
        // cannot pass on what the first left.
        own->setLevel(log4cxx::Level::getError());
        ASSERT_EQ(0, admin->setLogLevel("app1", name, 5));
        EXPECT_EQ(log4cxx::Level::getDebug(), own->getLevel()) << name;
        // The ALL name, in either spelling, reaches the root logger as well as the named ones.
        EXPECT_EQ(log4cxx::Level::getDebug(), log4cxx::Logger::getRootLogger()->getLevel());
    }
    own->setLevel(log4cxx::Level::getError());
    // Sharing the letters of the prefix is not enough: without the dot, the loggers below "ork"
    // keep their level.
    ASSERT_EQ(0, admin->setLogLevel("app1", "orkX", 5));
    EXPECT_EQ(log4cxx::Level::getError(), own->getLevel());
    ASSERT_EQ(0, admin->setLogLevel("app1", "ork.frontend", 3));
    // getLevel gives the level set on the logger itself, not one inherited, so setting
    // "ork.frontend" must have reached its existing child directly.
    EXPECT_EQ(log4cxx::Level::getInfo(), own->getLevel());
    EXPECT_TRUE(tep->sent.empty());

    // Unlike the ALL name, the prefix is case-sensitive: "Ork.x" counts as foreign and is
    // forwarded.
    ASSERT_EQ(0, admin->setLogLevel("app1", "Ork.x", 3));
    ASSERT_EQ(0, admin->setLogLevel("app1", "Foo.bar", 3));
    // A repeated name is forwarded again but remembered once, with the last level: three calls are
    // sent, two entries are kept, and Foo.bar ends at 1.
    ASSERT_EQ(0, admin->setLogLevel("app1", "Foo.bar", 1));
    EXPECT_EQ((std::vector<std::string>{"Ork.x=3", "Foo.bar=3", "Foo.bar=1"}), tep->sent);
    OrkAdminManager::LoggerLevels levels;
    admin->getLoggerLevels("app1", levels);
    EXPECT_EQ((OrkAdminManager::LoggerLevels{{"Foo.bar", 1}, {"Ork.x", 3}}), levels);

    // An application not served: remembered all the same, and refused.
    EXPECT_EQ(ARM_NOT_FOUND, admin->setLogLevel("zzz", "Foo.bar", 2));
    delete vor::takeLastError();
    levels.clear();
    admin->getLoggerLevels("zzz", levels);
    EXPECT_EQ((OrkAdminManager::LoggerLevels{{"Foo.bar", 2}}), levels);
    // An application with nothing remembered leaves the caller's map as it was, which is why the
    // map is cleared by hand before the earlier query.
    OrkAdminManager::LoggerLevels untouched{{"kept", 1}};
    admin->getLoggerLevels("none", untouched);
    EXPECT_EQ(1u, untouched.size());
}

}  // namespace
