// The instance-manager connection object and its manager in one process:
// allocation answers, readiness, error objects, loss reports, the dump and
// the table of registered objects. No instance manager connects here (the
// manager never listens in this program; TepLinkTest.cpp has the listener).
#include "servers/ork/tests/TepConnectionDoubles.h"

#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "profile/tests/ProfileDocuments.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/tepconn/TepKeepAlive.h"
#include "common/wire/VorVersion.h"
#include "resource/XrmResource.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using tepconntest::ArmEvent;
using tepconntest::RecordingARM;
using tepconntest::ServiceSession;
using testing_util::eventually;
using testing_util::LogCollector;
// Reaches what the IVorTep interface does not offer the tests: the object behind the reference,
// its ready flag, binding a session and submitting a task.
typedef TepConnectionObjectTestAccess Access;
// The object's methods take over their arguments in these owners. An owner without a pointer
// stands for an argument that did not arrive, which is not the same as an empty text.
typedef corvCDRMarshal::Owned<IVorErrorInfo> OwnedError;
typedef corvCDRMarshal::Owned<ACE_CString> OwnedText;
typedef corvCDRMarshal::Owned<VorActionsInfo> OwnedActions;
typedef corvCDRMarshal::Owned<AllocResultVector> OwnedList;

const char* const OBJECT_LOGGER = "ork.orkbackend.TepConnectionObject";
const char* const MANAGER_LOGGER = "ork.tepconnection.TepConnectionManager";

// One element of a group answer; a pid of nullptr travels as none.
struct Allocation {
    const char* name;
    const char* id;
    const char* pid;
    int32_t error;  // 0: none
};

// The caller owns the result. The pid travels as text in info, and info and error stay unset when
// there is none, so the tests can tell a missing pid from the texts "0" and "".
AllocResult* allocation(const Allocation& what) {
    AllocResult* result = new AllocResult();
    result->serviceName = new ACE_CString(what.name);
    result->serviceId = new ACE_CString(what.id);
    if (what.pid) result->info = new ACE_CString(what.pid);
    if (what.error) result->error = new VorErrorInfo(what.error, "tep:1", "", "FAILED", vor::ArgList());
    return result;
}

// nullLast appends a null element after the given ones, which matters because the readiness report
// takes its service name from the last element.
OwnedList listOf(const std::vector<Allocation>& allocations, bool nullLast = false) {
    OwnedList list(new AllocResultVector());
    for (const Allocation& what : allocations) list->push_back(allocation(what));
    if (nullLast) list->push_back(nullptr);
    return list;
}

// The action is the first number of the decision in the expected events: SI_KEEP_ALIVE shows as
// 1,1,5,0 and SI_RESTART_SERVICE as 2,1,5,0.
OwnedActions decision(int32_t action) {
    return OwnedActions(new VorActionsInfo(static_cast<ActionOnSI>(action), WORKLOAD_SUCCEED, METHOD_INVOKE, 0));
}

// Turns an event into one line that a table can hold. The cast to unsigned makes a negative code
// print as its eight hexadecimal digits, such as 890084d6, which fit the buffer with room to
// spare.
std::string describe(const ArmEvent& event) {
    char code[16];
    std::snprintf(code, sizeof code, "%08x", static_cast<uint32_t>(event.code));
    return event.kind + " " + code + " '" + event.serviceName + "' " + event.decision;
}

// The members are public because the case tables call them through a TepConnectionTest&, and a
// derived test class has no protected access through a reference to its base.
class TepConnectionTest : public ProfileTest {
public:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        ProfileTest::SetUp();
        // The three services give the tests names in a known order, a before b before c. The
        // application name appT comes back in the arguments of the error objects.
        load(profileXml("<Consumer applicationName=\"appT\" consumerId=\"c1\"/>"
                        "<Service name=\"a\" default=\"true\"><osTypes/></Service>"
                        "<Service name=\"b\"><osTypes/></Service>"
                        "<Service name=\"c\"><osTypes/></Service>"));
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        tep = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-1");
    }
    // The connection object goes first, so an error left behind by its destruction is removed too.
    // takeLastError() hands over ownership, and deleting a null pointer does nothing.
    void TearDown() override {
        tep = nullptr;
        delete vor::takeLastError();
        ProfileTest::TearDown();
    }

    TepConnectionObject& object() { return Access::of(tep); }
    std::vector<std::string> described() {
        std::vector<std::string> lines;
        for (const ArmEvent& event : arm->events()) lines.push_back(describe(event));
        return lines;
    }
    // An overallError of 0 sends no error object, and a negative action sends no decision at all,
    // which the resource manager's event shows as 0,0,0,0.
    void group(OwnedList list, int32_t overallError = 0, int32_t action = SI_KEEP_ALIVE) {
        object().GroupAllocateServiceResult(
            OwnedError(overallError ? new VorErrorInfo(overallError, "tep:2", "", "ALL FAILED", vor::ArgList())
                                    : nullptr),
            std::move(list), action < 0 ? OwnedActions() : decision(action));
    }
    // A null serviceId or pid travels as an absent text, not as an empty one. The two differ:
    // before ready, an absent service id is reported with 890084d6, while an empty one produces no
    // event.
    void single(const char* serviceId, const char* pid, int32_t action) {
        object().AllocateServiceResult(OwnedError(), OwnedText(serviceId ? new ACE_CString(serviceId) : nullptr),
                                       OwnedText(pid ? new ACE_CString(pid) : nullptr), decision(action));
    }

    // The host h1 is what the error arguments and the dump show for this object.
    Ref<IXrmRes> slot{new XrmResource("h1", 1.0f, "osA", "a1", "c1")};
    Ref<RecordingARM> arm;
    Ref<IVorTep> tep;
};

// This program never starts the listener.
TEST_F(TepConnectionTest, TheListenUrlIsEmptyBeforeStartup) {
    EXPECT_STREQ("", TepConnectionManager::instance()->getListenUrl().c_str());
}

struct AnswerCase {
    const char* what;
    // Runs against the fixture after the loop has put a fresh object in it.
    std::function<void(TepConnectionTest&)> answers;
    // Compared as a whole and in order, so an event too many fails the row just as a missing one
    // does.
    std::vector<std::string> events;
    // Service name -> ready, and service name -> pid, afterwards.
    std::vector<std::pair<const char*, bool>> ready;
    // A service that a row does not list here goes unchecked.
    std::vector<std::pair<const char*, int32_t>> pids;
};

TEST_F(TepConnectionTest, AllocationAnswersRecordTheServicesAndReportReadiness) {
    // The constant exceeds the range of int32_t, so the cast turns it into the negative code that
    // describe() prints as 8a000042 again.
    const int32_t X = static_cast<int32_t>(0x8a000042);
    // The name in a readiness report is that of the last list element: b in the first row, none
    // after a null element, c in the last row. The first row also shows that a failed service
    // keeps its pid: b is not ready, yet 12 is recorded.
    const AnswerCase cases[] = {
        {"a failed service names the answer",
         [&](TepConnectionTest& t) { t.group(listOf({{"a", "id-a", "11", 0}, {"b", "id-b", "12", X}})); },
         {"onReady 8a000042 'b' 1,1,5,0"},
         {{"a", true}, {"b", false}},
         {{"a", 11}, {"b", 12}}},
        {"a null last element gives no name",
         [](TepConnectionTest& t) { t.group(listOf({{"a", "id-a", "11", 0}}, true)); },
         {"onReady 00000000 '' 1,1,5,0"},
         {{"a", true}},
         {}},
        {"an empty list",
         [](TepConnectionTest& t) { t.group(listOf({})); },
         {"onReady 00000000 '' 1,1,5,0"},
         {},
         {}},
        {"no list and no error still tells the resource manager",
         [](TepConnectionTest& t) { t.group(OwnedList(), 0, -1); },
         {"onReady 890084d6 '' 0,0,0,0"},
         {},
         {}},
        {"after ready, keepAlive is a new service id and restartService a readiness notice",
         [](TepConnectionTest& t) {
             // The group answer makes the object ready with pid 11. The keepAlive answer with 77
             // is then told as OnServiceIdChange, and the restartService answer with 78 as another
             // onReady, so 78 is the pid left at the end.
             t.group(listOf({{"a", "id-a", "11", 0}}));
             t.single("id-a", "77", SI_KEEP_ALIVE);
             t.single("id-a", "78", SI_RESTART_SERVICE);
         },
         {"onReady 00000000 'a' 1,1,5,0", "OnServiceIdChange 00000000 '' none", "onReady 00000000 '' 2,1,5,0"},
         {{"a", true}},
         {{"a", 78}}},
        {"a single answer before ready without service id",
         [](TepConnectionTest& t) { t.single(nullptr, "5", SI_KEEP_ALIVE); },
         {"onReady 890084d6 '' 1,1,5,0"},
         {},
         {}},
        {"a single answer with an empty service id tells nobody",
         [](TepConnectionTest& t) { t.single("", "5", SI_KEEP_ALIVE); },
         {},
         {},
         {}},
        {"a pid matches by service id, the first in name order",
         [](TepConnectionTest& t) {
             // Both services carry the id dup and b comes first in the list. The later 99 still
             // goes to a, the first by name, and b keeps 1.
             t.group(listOf({{"b", "dup", "1", 0}, {"a", "dup", "2", 0}}));
             t.single("dup", "99", SI_RESTART_SERVICE);
         },
         {"onReady 00000000 'a' 1,1,5,0", "onReady 00000000 '' 2,1,5,0"},
         {},
         {{"a", 99}, {"b", 1}}},
        {"pid texts 0 and empty read as 0",
         [](TepConnectionTest& t) { t.group(listOf({{"a", "id-a", "0", 0}, {"b", "id-b", "", 0}, {"c", "id-c", nullptr, 0}})); },
         {"onReady 00000000 'c' 1,1,5,0"},
         {},
         {{"a", 0}, {"b", 0}, {"c", 0}}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager and a new object for each row, because the ready state decides how the
        // next answer is reported and recorded events would add up.
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        tep = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-1");
        c.answers(*this);
        EXPECT_EQ(c.events, described());
        for (const auto& ready : c.ready) EXPECT_EQ(ready.second, tep->isServiceReady(ready.first)) << ready.first;
        for (const auto& pid : c.pids) EXPECT_EQ(pid.second, tep->getServicePid(pid.first)) << pid.first;
        for (const ArmEvent& event : arm->events()) EXPECT_EQ(tep.get(), event.tep);
    }
}

// The three answers go to the same object, so the last one also shows that the two refused before
// it do not keep the object from becoming ready.
TEST_F(TepConnectionTest, ReadinessNeedsAKeepAliveAnswerWithoutOverallError) {
    group(listOf({{"a", "id-a", "11", 0}}), 0, SI_RESTART_SERVICE);
    EXPECT_FALSE(Access::isReady(tep));
    group(listOf({{"a", "id-a", "11", 0}}), static_cast<int32_t>(0x8a000001), SI_KEEP_ALIVE);
    EXPECT_FALSE(Access::isReady(tep));
    group(listOf({{"a", "id-a", "11", 0}}));
    EXPECT_TRUE(Access::isReady(tep));
}

TEST_F(TepConnectionTest, AnAllocationThatCannotBeSentFailsWithItsSevenArguments) {
    EXPECT_EQ(tepconn::ALLOCATION_NOT_SENT, object().allocateService());
    // The failure comes back twice, as the return code and as the pending last error, which the
    // caller must take and free.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(tepconn::ALLOCATION_NOT_SENT, error->getCode());
    EXPECT_EQ((vor::ArgList{"tep-1", "", "", "0", "h1", "appT", "0"}), error->getArguments());
}

TEST_F(TepConnectionTest, AnUnboundLostConnectionNamesTheFirstServiceThatRunsAProcess) {
    // Service a has pid 0 and counts as not running, so the unbound case picks b with 123 although
    // a comes first and c has a process as well.
    group(listOf({{"a", "id-a", "0", 0}, {"b", "id-b", "123", 0}, {"c", "id-c", "456", 0}}));
    // Stands for the error at the place where the loss was noticed; its location here:7 must carry
    // over into the new error.
    VorErrorInfo lost(tepconn::COMMUNICATION_LOST, "here:7", "", "", vor::ArgList());
    std::unique_ptr<IVorErrorInfo> error(object().getCommunicationLostError(lost));
    EXPECT_EQ(tepconn::COMMUNICATION_LOST, error->getCode());
    EXPECT_STREQ("here:7", error->getLocation().c_str());
    EXPECT_EQ((vor::ArgList{"tep-1", "", "id-b", "123", "h1", "appT"}), error->getArguments());

    // A bound session names its own service.
    Ref<ServiceSession> session(new ServiceSession(8, "c"));
    // Once bound, the session's service c replaces the search, so the arguments change from id-b
    // and 123 to id-c and 456.
    Access::bind(tep, Ref<ISSN>(session.get()));
    error.reset(object().getCommunicationLostError(lost));
    EXPECT_EQ((vor::ArgList{"tep-1", "", "id-c", "456", "h1", "appT"}), error->getArguments());
    Access::bind(tep, Ref<ISSN>());

    // Unbound, with a manager that has no profile: no service is named.
    arm->dropProfile();
    // The services are found through the manager's profile, so without it the service id is empty
    // and the pid 0. The host and the application name still appear.
    error.reset(object().getCommunicationLostError(lost));
    EXPECT_EQ((vor::ArgList{"tep-1", "", "", "0", "h1", "appT"}), error->getArguments());
}

TEST_F(TepConnectionTest, ErrorObjectsCarryTheirCodesNamesAndArguments) {
    std::unique_ptr<IVorErrorInfo> taskIds(object().createTaskIdListErrorObject());
    EXPECT_EQ(tepconn::TASK_ID_LIST_MISSING, taskIds->getCode());
    EXPECT_EQ(vor::messageText(34008), taskIds->getName());
    std::unique_ptr<IVorErrorInfo> serviceId(object().createServiceIdErrorObject());
    EXPECT_EQ(vor::messageText(34006), serviceId->getName());

    // The low 16 bits of the code are the message number: 0x84db is 34011, the text expected as
    // the last argument below, filled with the cause's own six arguments.
    VorErrorInfo cause(static_cast<int32_t>(0x890084db), "x:1", "", "", vor::ArgList{"a", "b", "c", "d", "e", "f"});
    std::unique_ptr<IVorErrorInfo> failed(object().getTaskFailedError(&cause, 7, 9, "svc"));
    EXPECT_EQ(tepconn::TASK_FAILED, failed->getCode());
    EXPECT_EQ((vor::ArgList{"7", "9", "tep-1", "", "svc", "0", "h1", "appT", vor::formatMessage(34011, "a", "b", "c",
                                                                                                  "d", "e", "f")}),
              failed->getArguments());
    // The cause carried no data, so the new error has none either.
    EXPECT_EQ(nullptr, failed->getData());

    // A service's own failure: a code of the service container's, the
    // service's text as its argument and message, its marshalled exception as
    // data. The text is the catalogue's with the service's words, and message
    // and data travel on.
    VorErrorInfo raised(static_cast<int32_t>(0x86004e55), "KeloServiceContainer:1", "", "IException",
                        vor::ArgList{"the ledger refused entry 17"});
    raised.setMessage("the ledger refused entry 17");
    // The block has room for 8 octets but holds 3, and length() counts what was written, so the
    // comparison below sees three.
    ACE_Message_Block exception(8);
    exception.copy("\x01\x02\x03", 3);
    raised.setData(&exception);
    failed.reset(object().getTaskFailedError(&raised, 7, 9, "svc"));
    // 0x4e55 is 20053, so this code does have a catalogue text, and the service's words fill its
    // one argument.
    EXPECT_EQ(vor::formatMessage(20053, "the ledger refused entry 17"), failed->getArguments().back());
    EXPECT_NE(std::string::npos, std::string(failed->getArguments().back().c_str()).find("the ledger refused entry 17"));
    EXPECT_EQ("the ledger refused entry 17", failed->getMessage());
    ASSERT_NE(nullptr, failed->getData());
    EXPECT_EQ(std::string("\x01\x02\x03", 3), std::string(failed->getData()->rd_ptr(), failed->getData()->length()));
    // A code without a catalogue text: the message; without one the error's
    // name; without either, "ERROR".
    VorErrorInfo unlisted(static_cast<int32_t>(0x86004fff), "x:1", "", "ServiceFailed", vor::ArgList{});
    unlisted.setMessage("the ledger refused entry 18");
    failed.reset(object().getTaskFailedError(&unlisted, 7, 9, "svc"));
    EXPECT_EQ("the ledger refused entry 18", failed->getArguments().back());
    VorErrorInfo named(static_cast<int32_t>(0x86004fff), "x:1", "", "ServiceFailed", vor::ArgList{});
    failed.reset(object().getTaskFailedError(&named, 7, 9, "svc"));
    EXPECT_EQ("ServiceFailed", failed->getArguments().back());
    VorErrorInfo bare(static_cast<int32_t>(0x86004fff), "x:1", "", "", vor::ArgList{});
    failed.reset(object().getTaskFailedError(&bare, 7, 9, "svc"));
    EXPECT_EQ("ERROR", failed->getArguments().back());

    // A result of 0 must leave hr as it was; 5 is a value that a success would hardly write by
    // chance.
    int32_t hr = 5;
    object().checkErrorCode(7, 0, hr, "svc");
    EXPECT_EQ(5, hr);
    // A negative result sets hr and throws a pointer. The catcher frees the error object and the
    // exception separately, here through the unique_ptr and the delete.
    try {
        object().checkErrorCode(7, -9, hr, "svc");
        ADD_FAILURE() << "no error raised";
    } catch (VorException* e) {
        std::unique_ptr<IVorErrorInfo> raised(e->getErrorInfo());
        delete e;
        EXPECT_EQ(tepconn::COMMUNICATION_LOST, hr);
        EXPECT_EQ((vor::ArgList{"tep-1", "", "svc", "0", "h1", "appT"}), raised->getArguments());
    }
}

// The loss of the connection reaches the resource manager once, whichever
// path notices it first; during clean-up every channel failure is reported.
TEST_F(TepConnectionTest, ALostConnectionIsReportedOnce) {
    LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
    Ref<ServiceSession> session(new ServiceSession(4, "a"));
    struct Path {
        const char* what;
        std::function<void(TepConnectionTest&)> run;
        // How many deferred reports must finish, whether or not they tell the resource manager
        // anything.
        size_t timerRuns;
        std::vector<std::string> events;
        // Whether the first recorded event came with a session; a row without events skips this
        // check.
        bool withSession;
    };
    // In the first row complete() reports at once, and the deferred run that follows finds the
    // loss already told: one timer run, no second event. In the second row both runs are deferred,
    // and the one event carries the code and session of the first request. Clean-up uses no timer
    // and reports both failures.
    const Path paths[] = {
        {"a channel failure, then a failed request",
         [&](TepConnectionTest& t) {
             t.object().complete(-1, nullptr);
             t.object().registerForCommLost(tepconn::TASK_NOT_SENT, Ref<ISSN>(session.get()));
         },
         1, {"OnTepCommLost 890084db '' none"}, false},
        {"two failed requests",
         [&](TepConnectionTest& t) {
             t.object().registerForCommLost(tepconn::TASK_NOT_SENT, Ref<ISSN>(session.get()));
             t.object().registerForCommLost(tepconn::COMMUNICATION_LOST, Ref<ISSN>());
         },
         2, {"OnTepCommLost 890084dd '' none"}, true},
        {"channel failures during clean-up",
         [](TepConnectionTest& t) {
             t.object().setCleanUp();
             t.object().complete(-1, nullptr);
             t.object().complete(-1, nullptr);
         },
         0, {"OnTepCleanup 00000000 '' none", "OnTepCleanup 00000000 '' none"}, false},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        tep = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-1");
        // The collector serves all rows, so the count starts behind the lines that earlier rows
        // left.
        const size_t before = log.messagesAt("DEBUG").size();
        path.run(*this);
        // The object is unavailable as soon as the failure is noticed, without waiting for the
        // deferred report.
        EXPECT_FALSE(tep->isAvailable());
        // The deferred reports run on the timer thread: wait until each has.
        ASSERT_TRUE(eventually([&] {
            size_t runs = 0;
            const std::vector<std::string> lines = log.messagesAt("DEBUG");
            for (size_t i = before; i < lines.size(); ++i) runs += lines[i] == "TepConnectionObject::commLost exit.";
            // Waiting for the runs and not for the events matters: a second, unwanted report could
            // otherwise arrive after the check.
            return runs == path.timerRuns;
        }));
        EXPECT_EQ(path.events, described());
        if (!arm->events().empty()) { EXPECT_EQ(path.withSession, arm->events()[0].withSession); }
    }
}

TEST_F(TepConnectionTest, AChannelFailureCarriesTheLostConnectionsArguments) {
    // The channel's own number -10057 does not appear in the error: the code becomes
    // COMMUNICATION_LOST. No service was allocated, so the service id is empty and the pid 0.
    object().complete(-10057, nullptr);
    ASSERT_EQ(1u, arm->eventsOf("OnTepCommLost").size());
    const ArmEvent event = arm->eventsOf("OnTepCommLost")[0];
    EXPECT_EQ(tepconn::COMMUNICATION_LOST, event.errorCode);
    EXPECT_EQ((std::vector<std::string>{"tep-1", "", "", "0", "h1", "appT"}), event.errorArguments);
}

TEST_F(TepConnectionTest, BreakingTheConnectionWithoutChannelOnlyLogs) {
    LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
    // With a null error the text says that no description is available, and the 12 passed here
    // becomes the first argument of message 34026.
    object().brakeConnectionToTep(nullptr, 12);
    std::string line;
    ASSERT_TRUE(log.waitFor("ERROR", "TepConnectionObject::brakeConnectionToTep(...) : ", &line, 0));
    EXPECT_NE(std::string::npos,
              line.find(vor::formatMessage(34026, "12", "tep-1", "", "", "0", "h1", "appT",
                                           "Cannot get error description. VorErrorInfo object = 0'")
                            .c_str()))
        << line;
    EXPECT_TRUE(log.contains("DEBUG", "no channel to close"));
}

struct DumpCase {
    int32_t selector;
    // The threshold of the logger while the row runs; output below it is lost.
    const char* collectAt;
    const char* writtenAt;  // nullptr: nothing written
};

// Selectors 0 to 4 go from FATAL down to DEBUG, 5 is DEBUG as well, and 6, 7 and the unknown 42
// write at ALL. ALL lies below DEBUG, so selector 7 writes nothing when the logger stands at
// DEBUG, and selector 5 writes nothing at INFO.
TEST_F(TepConnectionTest, TheDumpWritesAtTheSelectedLevel) {
    const DumpCase cases[] = {
        {0, "ALL", "FATAL"}, {1, "ALL", "ERROR"}, {2, "ALL", "WARN"},  {3, "ALL", "INFO"},
        {4, "ALL", "DEBUG"}, {5, "ALL", "DEBUG"}, {6, "ALL", "ALL"},   {7, "ALL", "ALL"},
        {42, "ALL", "ALL"},  {7, "DEBUG", nullptr}, {5, "INFO", nullptr},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.selector) + " collected at " + c.collectAt);
        LogCollector log(OBJECT_LOGGER, log4cxx::Level::toLevel(c.collectAt));
        // Planted so that the check after dump() proves something: the dump must leave no pending
        // error, even in the rows where it writes nothing.
        vor::setLastError(new VorErrorInfo(-1, "x:1", "", "earlier", vor::ArgList()));
        tep->dump(c.selector);
        EXPECT_EQ(nullptr, std::unique_ptr<IVorErrorInfo>(vor::takeLastError()));
        const std::vector<LogCollector::Line> lines = log.lines();
        if (!c.writtenAt) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        std::vector<std::string> texts;
        for (const LogCollector::Line& line : lines) {
            EXPECT_EQ(c.writtenAt, line.level);
            texts.push_back(line.message);
        }
        // An untouched object shows every state flag as 0, and its pid is empty because no
        // instance manager has registered.
        EXPECT_EQ((std::vector<std::string>{
                      "TepConnectionObject::dump Entered ..",
                      "TepConnectionObject::dump TEP DETAILS: TepId: <tep-1>, TepPid: <>, Host: <h1>.",
                      "TepConnectionObject::dump STATE: isReclaimed: <0>, isSuspended: <0>, isCleanUp: <0>, "
                      "isCommLost: <0>, isCommLostPending: <0>, isContextSet: <0>, isReady: <0>.",
                      "TepConnectionObject::dump SESSION DETAILS: Tep is not bound to a session.",
                      "TepConnectionObject::dump Finished .."}),
                  texts);
    }
}

TEST_F(TepConnectionTest, TheDumpOfABoundObjectNamesItsSessionAndService) {
    // The session names its service b, while the dump line shows the id and pid that this answer
    // recorded for b.
    group(listOf({{"b", "id-b", "321", 0}}));
    Ref<ServiceSession> session(new ServiceSession(6, "b"));
    Access::bind(tep, Ref<ISSN>(session.get()));
    LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
    tep->dump(4);
    EXPECT_TRUE(log.contains("DEBUG", "TepConnectionObject::dump SESSION DETAILS: Bound to Session: <6>, Service: "
                                      "<id-b>, SiPid: <321>, TasksSubmitted: <0>."));
    Access::bind(tep, Ref<ISSN>());
}

TEST_F(TepConnectionTest, RegistrationChecksTheVersionsMajorAndMinorOnly) {
    // The version sent differs from the product's own in the minor number alone, so the refusal
    // can only come from there. The arguments hold both versions as major.minor, without the patch
    // number.
    const VorVersion& own = vor::productVersion();
    // Another minor number: the resource manager learns the instance manager failed.
    object().Register(OwnedText(new ACE_CString("tep-1")), OwnedText(new ACE_CString("4321")),
                      corvCDRMarshal::Owned<VorVersion>(
                          new VorVersion(own.getMajor(), own.getMinor() + 1, own.getPatch(), "tep")));
    ASSERT_EQ(1u, arm->events().size());
    const ArmEvent event = arm->events()[0];
    EXPECT_EQ("onReady 890084e3 '' 0,0,0,0", describe(event));
    EXPECT_EQ("Error - Version Mismatched.", event.errorName);
    EXPECT_EQ((std::vector<std::string>{"tep-1", std::to_string(own.getMajor()) + "." +
                                                     std::to_string(own.getMinor() + 1),
                                        std::to_string(own.getMajor()) + "." + std::to_string(own.getMinor())}),
              event.errorArguments);
    // The pid is recorded although the registration is refused, so a pid on its own does not mean
    // that the object is ready.
    EXPECT_STREQ("4321", tep->getTepPid().c_str());
    EXPECT_FALSE(Access::isReady(tep));
}

TEST_F(TepConnectionTest, ARegistrationWithoutIdChangesNothing) {
    // Covers an absent and an empty id; each is handed to an owner in the loop body. The version
    // sent is the product's own, so a mismatch cannot be what stops the registration.
    for (ACE_CString* id : {static_cast<ACE_CString*>(nullptr), new ACE_CString("")}) {
        object().Register(OwnedText(id), OwnedText(new ACE_CString("4321")),
                          corvCDRMarshal::Owned<VorVersion>(new VorVersion(vor::productVersion())));
        EXPECT_TRUE(arm->events().empty());
        EXPECT_STREQ("", tep->getTepPid().c_str());
    }
}

TEST_F(TepConnectionTest, AnObjectWithoutNeighboursCannotBeMade) {
    // Each row leaves out one neighbour: create() throws the code, while registerResource()
    // returns the same code and leaves no entry in the table.
    const struct {
        bool arm;
        bool slot;
        int32_t code;
    } cases[] = {{false, true, tepconn::NO_ARM}, {true, false, tepconn::NO_RESOURCE}};
    for (const auto& c : cases) {
        try {
            TepConnectionObject::create(c.arm ? Ref<IARM>(arm.get()) : Ref<IARM>(),
                                        c.slot ? slot : Ref<IXrmRes>(), "tep-2");
            ADD_FAILURE() << "made";
        } catch (VorException* e) {
            EXPECT_EQ(c.code, e->getCode());
            delete e->getErrorInfo();
            delete e;
        }
        EXPECT_EQ(c.code, TepConnectionManager::instance()->registerResource(
                              c.arm ? Ref<IARM>(arm.get()) : Ref<IARM>(), "tep-2", c.slot ? slot : Ref<IXrmRes>()));
        EXPECT_FALSE(TepConnectionManagerTestAccess::find("tep-2"));
    }
}

TEST_F(TepConnectionTest, TheTableReplacesAnIdRegisteredTwiceAndForgetsAnUnboundObjectAtCleanUp) {
    TepConnectionManager* manager = TepConnectionManager::instance();
    LogCollector log(MANAGER_LOGGER, log4cxx::Level::getDebug());
    LogCollector objectLog(OBJECT_LOGGER, log4cxx::Level::getDebug());
    ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-t", slot));
    // Kept as a bare pointer on purpose: a Ref would keep the first object alive and its
    // destructor line would not appear below. It is compared but not dereferenced.
    IVorTep* first = TepConnectionManagerTestAccess::find("tep-t").get();
    ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-t", slot));
    // Held as a Ref so that the object can still be used after it has left the table.
    Ref<IVorTep> second = TepConnectionManagerTestAccess::find("tep-t");
    EXPECT_NE(first, second.get());
    // The first object went with its last reference.
    EXPECT_TRUE(objectLog.contains("DEBUG", "Exit TepConnectionObject::~TepConnectionObject() : m_tepToRepresent='tep-t'"));

    // Not connected: the deregistration cannot go out, the object leaves at once.
    EXPECT_EQ(tepconn::DEREGISTER_NOT_SENT, manager->unRegisterResource("tep-t"));
    delete vor::takeLastError();
    EXPECT_FALSE(TepConnectionManagerTestAccess::find("tep-t"));
    EXPECT_EQ(0, manager->unRegisterResource("tep-t"));
    EXPECT_TRUE(log.contains("DEBUG", "TepConnectionManager::unRegisterResource(VorTepId tepID)  Tep with "
                                      "tepId='tep-t' is not registered. Can not find it in a m_registeredSResMap. "));
    // A second clean-up of the object itself sends nothing and succeeds.
    EXPECT_EQ(0, second->cleanUp());

    EXPECT_EQ(tepconn::TEP_ID_EMPTY, manager->unRegisterResource(""));
    delete vor::takeLastError();
    try {
        // An empty id is thrown here, while unRegisterResource() returns the same code and a
        // missing neighbour is returned by registerResource() itself. Callers have to handle both
        // ways.
        manager->registerResource(Ref<IARM>(arm.get()), "", slot);
        ADD_FAILURE() << "registered an empty id";
    } catch (VorException* e) {
        EXPECT_EQ(tepconn::TEP_ID_EMPTY, e->getCode());
        delete e->getErrorInfo();
        delete e;
    }
}

// An object leaving the table with a task still submitted hands the task
// back to its session once the table's lock is free: the session may
// register another object from there.
TEST_F(TepConnectionTest, ALeavingObjectHandsItsTasksBackOutsideTheTablesLock) {
    TepConnectionManager* manager = TepConnectionManager::instance();
    ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-d", slot));
    Ref<ServiceSession> session(new ServiceSession(3, "a"));
    // Registering from inside the callback needs the table's lock, so it can finish only if
    // unRegisterResource() no longer holds it when the task is handed back.
    session->onRequeue = [&](const Ref<ITask>&) {
        manager->registerResource(Ref<IARM>(arm.get()), "tep-d2", slot);
    };
    {
        // The block ends this reference before the object is unregistered, so the test does not
        // keep it alive.
        Ref<IVorTep> leaving = TepConnectionManagerTestAccess::find("tep-d");
        Access::submit(leaving, tepconntest::makeTask(Ref<ISSN>(session.get()), 31));
    }
    // The call runs on a thread of its own so that the wait below can have a limit; a callback
    // stuck on the lock shows up as a failed wait.
    std::future<int32_t> done = std::async(std::launch::async, [&] {
        const int32_t result = manager->unRegisterResource("tep-d");
        delete vor::takeLastError();
        return result;
    });
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ(tepconn::DEREGISTER_NOT_SENT, done.get());
    // The braces make a list of one task id, 31, not a list of 31 elements.
    EXPECT_EQ(std::vector<VorTaskId>{31}, session->requeuedIds());
    EXPECT_TRUE(TepConnectionManagerTestAccess::find("tep-d2"));
    EXPECT_FALSE(TepConnectionManagerTestAccess::find("tep-d"));
    // The manager is shared by the whole program, so the object registered by the callback is
    // removed again.
    manager->unRegisterResource("tep-d2");
    delete vor::takeLastError();
    // The callback refers to this test's locals, and the session is reference-counted, so the
    // callback is cleared before those locals go.
    session->onRequeue = nullptr;
}

TEST_F(TepConnectionTest, ALogLevelThatCannotBeSentIsDropped) {
    // Without a channel a setting is dropped and the call still succeeds.
    EXPECT_EQ(0, tep->setLogLevel("tep.a", 5));
}

}  // namespace

namespace {

TEST(TepKeepAliveSettingTest, WholeSecondsFromThreeTo3600TurnItOnAndATimeOutGetsThreeKeepAlives) {
    // A result of 0 means off. Both ends of the range count, 3 and 3600, and the text must be a
    // number throughout: 15s is off, not 15.
    struct Case {
        const char* setting;
        int seconds;
    } cases[] = {{nullptr, 0}, {"", 0},    {"0", 0},     {"2", 0},       {"3", 3},
                 {"15", 15},   {"3600", 3600}, {"3601", 0}, {"15s", 0}, {"-15", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.seconds, tepconn::keepAliveSeconds(c.setting)) << (c.setting ? c.setting : "unset");
    // A third of the time-out, in whole seconds: 15 gives 5 and 3 gives 1. A time-out of 2 would
    // leave less than a second between keep-alives.
    EXPECT_EQ(5, tepconn::keepAliveInterval(15));
    EXPECT_EQ(1, tepconn::keepAliveInterval(3));
}

}  // namespace
