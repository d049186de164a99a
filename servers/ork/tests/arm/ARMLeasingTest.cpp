/*
 * Grants host slots to an application's manager and checks what becomes of the instance managers
 * it starts on them. A slot enters through onResource, which lists the start and hands it to a
 * start queue; the start then goes out through the recording resource manager xrm, so its outcome
 * arrives on another thread and is read only after waitForStarts, waitFor or eventually. A start
 * that fails, times out or ends early must give its slot back and drop the reference it added to
 * the manager. Most tests therefore take a baseline of internalRefs first and compare with it at
 * the end. The last fixture sends the starts through the real orchestration client to agents on
 * loopback addresses.
 */
#include "servers/ork/tests/ARMDoubles.h"
#include "servers/ork/tests/ARMFixture.h"
#include "profile/ApplicationProfile.h"
#include "testing/EventFile.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "testing/ScopedEnv.h"
#include "solo/librud/rud.h"
#include "solo/librud/tests/StandInAgent.h"
#include "testing/CutAgent.h"
#include "testing/FreePort.h"
#include "base/VorUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <functional>

namespace {

using orktest::slotOn;
using testing_util::LogCollector;

const int32_t ARM_LEASING_TEST_NOT_AVAILABLE = static_cast<int32_t>(0x89007d28);
const int32_t NULL_SLOT = static_cast<int32_t>(0x89007d1b);
// The low half of the code is the number its text shows: 0x8102 is 33026, which the first test
// looks for as "Code[S33026]" in the debug log.
const int32_t HOST_GONE = static_cast<int32_t>(0x89008102);       // 33026
const int32_t START_REFUSED = static_cast<int32_t>(0x890080ff);   // 33023
const int32_t NO_START_SETTINGS = static_cast<int32_t>(0x89007d1f);

// A profile without instance-manager start settings for any OS type.
class NoStartSettingsProfile : public ApplicationProfile {
public:
    // Fails at the point where a start collects its environment, so the slot is refused within
    // onResource itself and the error keeps the application name and host type as its arguments.
    bool getTepEnvironment(const ACE_CString& hostType, TextList&) override {
        vor::throwError(NO_START_SETTINGS, "", "test:1", {getApplicationName(), hostType});
    }
};

class ARMLeasingTest : public ARMFixture {
protected:
    std::vector<std::string> warnings(const LogCollector& log) { return log.messagesAt("WARN"); }
    // Starts an instance manager on h1 that never registers and waits until
    // its start is given up: its container signalled, its slot given back
    // with the host blocked, the manager's references back. Its id.
    std::string startGivenUpOnH1(const Ref<ARM>& arm) {
        // Taken before the slot is granted, since the start adds a reference of its own; the count
        // has to come back to exactly this value.
        const int32_t refs = ARMTestAccess::internalRefs(*arm);
        // Drops the calls made while the manager started, so that the exact comparison below sees
        // this start's calls and no others.
        xrm.clear();
        EXPECT_EQ(0, arm->onResource(slotOn("h1")));
        // The start is listed as soon as onResource returns, before its outcome is known, so its
        // id can be read here without waiting for the queue.
        const std::vector<std::string> ids = ARMTestAccess::starting(*arm);
        EXPECT_EQ(1u, ids.size());
        // The slot's return is the last of the expected calls. Comparing the list before it has
        // arrived would see a shorter one.
        EXPECT_TRUE(xrm.waitFor("replace"));
        EXPECT_EQ((std::vector<std::string>{"provisionAs(h1)", "signalContainer(h1, 7)", "replace(h1, 1, sender)"}),
                  xrm.leasingCalls());
        EXPECT_TRUE(ARMTestAccess::starting(*arm).empty());
        // The last reference may be dropped on another thread after the slot has gone back, so the
        // count is polled for up to 20 s instead of being read once.
        EXPECT_TRUE(testing_util::eventually([&] { return ARMTestAccess::internalRefs(*arm) == refs; }, 20000));
        // The checks above don't end the function when they fail, so an empty list must not be
        // indexed here.
        return ids.empty() ? std::string() : ids[0];
    }
};

// Runs one slot per case and compares the result, how the slot goes back, the log, the block event
// and the references. The second argument of replace tells whether the host is blocked: a missing
// start setting gives "replace(h1, 1, sender)", a refused start "replace(h1, 0, none)", and a host
// the orchestration layer doesn't know gives no call at all.
TEST_F(ARMLeasingTest, AGrantedSlotStartsAnInstanceManagerOrGoesBackAsItsFailureSays) {
    struct Case {
        const char* name;
        const char* osType;
        int32_t provisionCode;
        bool missingSettings;
        bool shutDownFirst;
        bool nullSlot;
        int32_t releaseStatus;
        int32_t result;
        std::vector<std::string> giveBack;
        size_t warnLines;
        size_t blockEvents;
    };
    // The result is what onResource returns, not how the start ends. A refused start has result 0
    // and one warning, because the refusal comes on the queue's thread, while missing settings are
    // found during the call and are returned. With those, the block event is written only if the
    // release is done: status 0 gives one event, status 1 none.
    const Case cases[] = {
        {"accepted", "Linux64", 0, false, false, false, 0, 0, {}, 0, 0},
        // The start itself ends on a thread of the start queue: the slot's
        // own call has handed it over.
        {"host unknown to the orchestration layer", "Linux64", HOST_GONE, false, false, false, 0, 0, {}, 0, 0},
        {"start refused", "Linux64", START_REFUSED, false, false, false, 0, 0, {"replace(h1, 0, none)"}, 1, 0},
        {"application shut down", "Linux64", 0, false, true, false, 0, ARM_LEASING_TEST_NOT_AVAILABLE, {"replace(h1, 0, none)"}, 1, 0},
        {"no start settings, release done", "SOL64", 0, true, false, false, 0, NO_START_SETTINGS,
         {"replace(h1, 1, sender)"}, 1, 1},
        {"no start settings, release failed", "SOL64", 0, true, false, false, 1, NO_START_SETTINGS,
         {"replace(h1, 1, sender)"}, 1, 0},
        {"no start settings, OS type not detected", "UNKNOWN_AUTO_DETECT", 0, true, false, false, 0,
         NO_START_SETTINGS, {"replace(h1, 0, none)"}, 0, 0},
        {"null slot", "Linux64", 0, false, false, true, 0, NULL_SLOT, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so the count of block events below belongs to this case
        // alone.
        testing_util::EventFile events("ork");
        ASSERT_TRUE(events.ok);
        // The profile must be in place before loadApp fills it, and each case needs a fresh one.
        if (c.missingSettings) profile = new NoStartSettingsProfile();
        else profile = new ApplicationProfile();
        loadApp();
        Ref<ARM> arm = started();
        // Clearing comes before the two codes are set, so the case's settings are in force when
        // the slot is granted.
        xrm.clear();
        xrm.provisionCode = c.provisionCode;
        xrm.releaseStatus = c.releaseStatus;
        if (c.shutDownFirst) { ASSERT_EQ(0, arm->applicationShutdown()); }
        // Read after the optional shutdown, which may itself change the count; the difference
        // below is then due to the slot alone.
        const int32_t refsBefore = ARMTestAccess::internalRefs(*arm);
        LogCollector log("ork.orkcore.ARM", log4cxx::Level::getDebug());

        const int32_t result = arm->onResource(c.nullSlot ? Ref<IXrmRes>() : slotOn("h1", c.osType));
        // Without this wait a refused start could still be on the queue, and its slot's return and
        // its warning would be missed.
        ARMTestAccess::waitForStarts(*arm);

        EXPECT_EQ(c.result, result);
        // Both ways of giving a slot back are put in one list, so a case that expects a replace
        // also fails if an extra release was made.
        std::vector<std::string> giveBack = xrm.callsOf("replace");
        for (const std::string& release : xrm.callsOf("release")) giveBack.push_back(release);
        EXPECT_EQ(c.giveBack, giveBack);
        EXPECT_EQ(c.warnLines, warnings(log).size());
        // Result 0 is not enough to expect a running start: the unknown host and the refused start
        // return 0 too, yet they leave nothing in the starting list and no extra reference.
        const bool accepted = c.result == 0 && c.provisionCode == 0;
        EXPECT_EQ(accepted ? 1u : 0u, ARMTestAccess::starting(*arm).size());
        EXPECT_EQ(refsBefore + (accepted ? 1 : 0), ARMTestAccess::internalRefs(*arm));
        if (c.provisionCode == HOST_GONE) {
            size_t debugErrors = 0;
            // Counts the lines that begin with the code; find gives 0 only for a match at the
            // start, and the comparison adds 1 or 0.
            for (const std::string& line : log.messagesAt("DEBUG")) debugErrors += line.find("Code[S33026]") == 0;
            EXPECT_EQ(1u, debugErrors);
        }
        const std::vector<std::string> blocked = events.messagesOf(75039);
        // Ends the test on a wrong count, because the first entry is read right after.
        ASSERT_EQ(c.blockEvents, blocked.size());
        if (c.blockEvents) {
            EXPECT_NE(std::string::npos,
                      blocked[0].find(armsupport::catalogueText(75039, {"app1", "h1", "SOL64"}).c_str()));
        }
        // A case that shut the manager down already is left out, since a second shutdown is
        // answered with an error.
        if (!c.shutDownFirst) { EXPECT_EQ(0, arm->applicationShutdown()); }
        // Clears the error the case left on this thread, so it isn't carried into the next one.
        vor::setLastError(nullptr);
    }
}

// Two counts are compared here: internalRefs, the number of references the manager accounts for as
// its own, and refCount, those really held. One start raises the first by 1 and the second by 3,
// so the start's holders beyond the first aren't part of the bound.
TEST_F(ARMLeasingTest, AStartedInstanceManagerRaisesTheExpiryBoundByOneAndArmsItsTimer) {
    loadApp();
    Ref<ARM> arm = started();
    const int32_t refs = ARMTestAccess::internalRefs(*arm);
    const int32_t count = ARMTestAccess::refCount(*arm);
    ASSERT_EQ(0, arm->onResource(slotOn("h1")));
    ARMTestAccess::waitForStarts(*arm);
    EXPECT_EQ(refs + 1, ARMTestAccess::internalRefs(*arm));
    // The connection manager's entry, the pending start-up timer and the
    // pending check of the container each hold it; the start's own job lets
    // go of it just after the start counts as ended.
    EXPECT_TRUE(testing_util::eventually([&] { return ARMTestAccess::refCount(*arm) == count + 3; }))
        << ARMTestAccess::refCount(*arm) - count;
    EXPECT_EQ(0, arm->applicationShutdown());
}

TEST_F(ARMLeasingTest, TheCommandLineQuotesTheProgramAndNothingElseButABlankApplicationName) {
    struct Case {
        const char* name;
        const char* application;
        const char* startCmd;
        const char* expected;
    };
    // The program is put in quotes whatever it contains, and a quote inside it is passed on as it
    // stands: /opt/a"b/tep becomes "/opt/a"b/tep". The application name gets quotes for its blank,
    // so app1 stays bare and my app is quoted.
    const Case cases[] = {
        {"program path with blanks", "app1", "/opt/k bin/tep",
         "\"/opt/k bin/tep\" -u tranzo:TCPIPv4||127.0.0.1:7000 -i ID -a app1"},
        {"double quote in the path", "app1", "/opt/a\"b/tep",
         "\"/opt/a\"b/tep\" -u tranzo:TCPIPv4||127.0.0.1:7000 -i ID -a app1"},
        {"blank in the application name", "my app", "/opt/tep",
         "\"/opt/tep\" -u tranzo:TCPIPv4||127.0.0.1:7000 -i ID -a \"my app\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name goes in first, because loadApp builds the profile from it and the manager takes
        // it from there.
        appName = c.application;
        profile = new ApplicationProfile();
        loadApp();
        // The manager is made directly and not started: the command line depends on the profile
        // and the listen URL, so no slot or registration is needed.
        Ref<ARM> arm(new ARM(appProfile(), LISTEN_URL));
        ACE_CString line;
        arm->makeTepCommandLine(c.startCmd, "ID", line);
        EXPECT_EQ(std::string(c.expected), line.c_str());
    }
}

// Each host's agent resolves the stack folder: the request carries
// "${ANK_TOP}" as the profile has it, whatever this host's folder.
TEST_F(ARMLeasingTest, TheStartRequestCarriesTheOsTypesSettingsWithTheStackFolderLeftToEachHost) {
    // Gives this host a stack folder of its own. If the manager put it in place of ${ANK_TOP},
    // /srv/stack would turn up in the environment compared below.
    testing_util::ScopedEnv home("KELO_HOME", "/srv/stack");
    // The blanks in the program path and the work folder show how each is passed on: the path is
    // quoted within the command line, while "/w d" travels as a separate field without quotes.
    loadApp("", "<TEP><osTypes><osType name=\"Linux64\" startCmd=\"/opt/k bin/tep\" runAs=\"svc\" workDir=\"/w d\">"
                "<env name=\"A\">${ANK_TOP}/kelo/lib:${ANK_TOP}/kelo/x</env><env name=\"B\">${ANK_TOP}/other</env>"
                "</osType></osTypes></TEP>");
    Ref<ARM> arm = started();
    ASSERT_EQ(0, arm->onResource(slotOn("h1")));
    ARMTestAccess::waitForStarts(*arm);
    ASSERT_EQ(1u, xrm.started().size());
    const orktest::RecordingResManager::Start start = xrm.started()[0];
    const std::vector<std::string> ids = ARMTestAccess::starting(*arm);
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(36u, ids[0].size());
    EXPECT_EQ("\"/opt/k bin/tep\" -u tranzo:TCPIPv4||127.0.0.1:7000 -i " + ids[0] + " -a app1", start.commandLine);
    std::vector<std::string> expected;
    IApplicationProfile::TextList environment;
    // The whole environment is compared with what the profile gives for this OS type, and the two
    // literal checks that follow make sure the profile itself left the placeholder alone.
    profile->getTepEnvironment("Linux64", environment);
    for (const ACE_CString& entry : environment) expected.push_back(entry.c_str());
    EXPECT_EQ(expected, start.environment);
    EXPECT_EQ("A=${ANK_TOP}/kelo/lib:${ANK_TOP}/kelo/x", start.environment[0]);
    EXPECT_EQ("B=${ANK_TOP}/other", start.environment[1]);
    EXPECT_EQ("svc", start.runAs);
    EXPECT_EQ("/w d", start.workDir);
    EXPECT_EQ(0, arm->applicationShutdown());
}

// Loads a profile with a start-up limit of 2 s and host blocking switched on before each test, so
// a test has only to start its manager and grant a slot. Nothing registers by itself, so each
// start here runs into the limit unless the test steps in.
class ARMStartTimeoutTest : public ARMLeasingTest {
protected:
    void SetUp() override {
        ARMLeasingTest::SetUp();
        loadApp("", "<TEP startUpTimeout=\"2\" blockHostOnTimeout=\"true\"/>");
    }
};

TEST_F(ARMStartTimeoutTest, AnInstanceManagerThatDoesNotRegisterInTimeIsStoppedAndItsHostBlocked) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    // Set up before the manager starts, so that the time-out's line is collected whenever the
    // timer's thread writes it.
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getInfo());
    Ref<ARM> arm = started();
    const std::string tepId = startGivenUpOnH1(arm);
    // The expected text is built from the same catalogue entry with the real id, host, application
    // and the limit of 2 s, so the arguments and their order are checked too.
    const std::string timedOut = armsupport::catalogueText(32050, {tepId.c_str(), "h1", "app1", "2"}).c_str();
    // Keeps the search below from being satisfied by a bare "ERROR" in place of the catalogue's
    // text.
    EXPECT_NE("ERROR", timedOut);
    const std::vector<std::string> info = log.messagesAt("INFO");
    EXPECT_NE(info.end(), std::find(info.begin(), info.end(), timedOut));
    const std::vector<std::string> blocked = events.messagesOf(75065);
    ASSERT_EQ(1u, blocked.size());
    EXPECT_NE(std::string::npos, blocked[0].find(armsupport::catalogueText(75065, {"app1", "h1"}).c_str()));
    EXPECT_EQ(0, arm->applicationShutdown());
}

// No service starts without its instance manager: a time-out counts a retry
// for the sessions waiting, and one at its type's limit (3 for "Plain") ends
// with the time-out's text.
TEST_F(ARMStartTimeoutTest, TheTimeOutCountsARetryForTheWaitingSessions) {
    // One journal is shared by both sessions, so it also shows the order in which they were
    // treated: the order in which they entered.
    armtest::Journal journal;
    Ref<armtest::RecordingSession> belowLimit(new armtest::RecordingSession(1, journal));
    belowLimit->retries = 2;
    Ref<armtest::RecordingSession> atLimit(new armtest::RecordingSession(2, journal));
    atLimit->retries = 3;
    Ref<ARM> arm = started();
    ARMTestAccess::enter(*arm, Ref<ISSN>(belowLimit.get()));
    ARMTestAccess::enter(*arm, Ref<ISSN>(atLimit.get()));
    ASSERT_EQ(0, arm->onResource(slotOn("h1")));
    const std::string tepId = ARMTestAccess::starting(*arm).at(0);
    // The sessions are dealt with before the slot goes back, so once replace has been seen the
    // journal can be compared without a further wait.
    ASSERT_TRUE(xrm.waitFor("replace"));
    const std::string timedOut = armsupport::catalogueText(32050, {tepId.c_str(), "h1", "app1", "2"}).c_str();
    EXPECT_EQ((std::vector<std::string>{"session 1 incrementRetryCount", "session 2 kill ServiceStartFailed: " + timedOut}),
              journal.calls());
    EXPECT_EQ(0, arm->applicationShutdown());
}

TEST_F(ARMStartTimeoutTest, TheTimeOutLeavesAnInstanceManagerThatAskedForItsServicesAlone) {
    // The line waited for below is written at the ALL level, so a higher level here would leave
    // the wait without its answer.
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getAll());
    Ref<ARM> arm = started();
    ASSERT_EQ(0, arm->onResource(slotOn("h1")));
    const std::string tepId = ARMTestAccess::starting(*arm).at(0);
    TextList services;
    // Asking for its services is what marks the instance manager as provisioned. It must happen
    // within the 2 s limit, before the timer looks at it.
    ASSERT_EQ(0, arm->getServiceInfo(tepId.c_str(), services));
    EXPECT_EQ(1u, services.size());
    // The texts are handed over to the caller, which has to delete them.
    for (ACE_CString* text : services) delete text;
    // Waits until the timer has really fired and found the mark. The empty call lists below would
    // prove nothing while the timer was still pending.
    ASSERT_TRUE(log.waitFor("ALL", "> tep already provisioned", nullptr, 20000));
    EXPECT_TRUE(xrm.callsOf("signalContainer").empty());
    EXPECT_TRUE(xrm.callsOf("replace").empty());
    // It has asked for its services but has not registered, so it stays in the starting list.
    EXPECT_EQ(std::vector<std::string>{tepId}, ARMTestAccess::starting(*arm));
    EXPECT_EQ(0, arm->applicationShutdown());
}

TEST_F(ARMLeasingTest, AContainerThatEndsBeforeItsInstanceManagerRegistersTakesTheTimeOutsRoadAtOnce) {
    loadApp("", "<TEP startUpTimeout=\"120\" blockHostOnTimeout=\"true\"/>");
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getInfo());
    Ref<ARM> arm = started();
    // Set before the helper runs, whose xrm.clear() empties the recorded calls but must leave this
    // exit status in force for the container check.
    xrm.containerExit = 3;
    // Within a few checks, not the 120 s of the time-out.
    const std::string tepId = startGivenUpOnH1(arm);
    const std::vector<std::string> warned = log.messagesAt("WARN");
    EXPECT_NE(warned.end(), std::find(warned.begin(), warned.end(),
                                      "The instance manager " + tepId +
                                          " on host h1 of application app1 ended before it registered, exit status 3."));
    // The failure kept for the host has a shorter text than the warning: it leaves out the id and
    // the application.
    EXPECT_EQ((std::vector<std::string>{"h1 instance manager ended before it registered, exit status 3"}),
              ARMTestAccess::failures(*arm));
    EXPECT_EQ(0, arm->applicationShutdown());
}

// Out of service, the manager neither times out nor checks the starts it
// had: a container still running or ended since is left alone, and the
// check stops instead of coming back every few seconds for good.
TEST_F(ARMStartTimeoutTest, AfterTheShutdownTheStartsAreNoLongerWatched) {
    // A negative status means that the container is still running; 3 means that it has ended. Both
    // passes must leave the same empty traces.
    for (int32_t containerExit : {-1, 3}) {
        SCOPED_TRACE(containerExit < 0 ? "container running" : "container ended");
        xrm.clear();
        LogCollector log("ork.orkcore.ARM", log4cxx::Level::getAll());
        Ref<ARM> arm = started();
        ASSERT_EQ(0, arm->onResource(slotOn("h1")));
        ARMTestAccess::waitForStarts(*arm);
        // The shutdown comes before the exit status is set, so the check can first see the ended
        // container when the manager is already out of service.
        ASSERT_EQ(0, arm->applicationShutdown());
        xrm.containerExit = containerExit;
        // The timer and the container check still fire once after the shutdown. Waiting for both
        // lines makes sure each has had its chance to signal or give back before the lists are
        // checked.
        ASSERT_TRUE(log.waitFor("ALL", "ARM::timerExpiredForTep Entered", nullptr, 20000));
        EXPECT_TRUE(log.waitFor("ALL", "ARM::checkStartingTep out of service", nullptr, 20000));
        EXPECT_TRUE(xrm.callsOf("signalContainer").empty());
        EXPECT_TRUE(xrm.callsOf("replace").empty());
    }
}

TEST_F(ARMLeasingTest, AReclaimTakesTheFirstStartingInstanceManagerOfEachHostOnly) {
    for (bool releaseOnReclaim : {false, true}) {
        SCOPED_TRACE(releaseOnReclaim ? "released" : "kept");
        profile = new ApplicationProfile();
        loadApp();
        Ref<ARM> arm = started();
        for (const char* host : {"h1", "h1", "h2"}) ASSERT_EQ(0, arm->onResource(slotOn(host)));
        ARMTestAccess::waitForStarts(*arm);
        std::vector<std::string> onFirstHost;
        // Keeps the order of the starting list, so the first entry is the one the reclaim is
        // expected to take.
        for (const std::string& id : ARMTestAccess::starting(*arm))
            if (ARMTestAccess::hostOf(*arm, id) == "h1") onFirstHost.push_back(id);
        ASSERT_EQ(2u, onFirstHost.size());
        const int32_t refs = ARMTestAccess::internalRefs(*arm);
        xrm.clear();

        // The reclaim names h1 once, so one of its two starts goes and the other stays: of three
        // starts on h1, h1 and h2, two are left. The last argument decides whether the slot is
        // also released; with 0 the start is dropped without any leasing call.
        ASSERT_EQ(0, arm->onReclaimResource({"h1"}, 0, 0, releaseOnReclaim ? 1 : 0));

        std::vector<std::string> left = ARMTestAccess::starting(*arm);
        EXPECT_EQ(2u, left.size());
        EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), onFirstHost[0]));
        EXPECT_NE(left.end(), std::find(left.begin(), left.end(), onFirstHost[1]));
        EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*arm));
        EXPECT_EQ(releaseOnReclaim ? std::vector<std::string>{"release(h1)"} : std::vector<std::string>{},
                  xrm.leasingCalls());
        EXPECT_EQ(0, arm->applicationShutdown());
    }
}

TEST_F(ARMLeasingTest, ThePolicysRequestGoesOutOnlyWhileFewerThanAskedAreStarting) {
    struct Case {
        uint32_t current;
        int32_t extra;
        int starting;
        std::vector<std::string> asked;
    };
    // With 4 current and 1 extra the request goes out as 5 while three are starting, and is held
    // back at four. With 0 current it goes out as 3 even with four starting, so the starts don't
    // hold back a first request.
    const Case cases[] = {
        {0, 3, 0, {"modify(/c1, 3)"}},
        {0, 3, 4, {"modify(/c1, 3)"}},
        {4, 1, 3, {"modify(/c1, 5)"}},
        {4, 1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "," + std::to_string(c.extra) + " with " +
                     std::to_string(c.starting) + " starting");
        profile = new ApplicationProfile();
        loadApp();
        Ref<ARM> arm = started();
        for (int i = 0; i < c.starting; ++i) ASSERT_EQ(0, arm->onResource(slotOn("h1")));
        xrm.clear();
        arm->adjustResourceRequest(c.current, c.extra);
        // The starts are not waited for, and their calls can arrive at any moment from the queue's
        // threads. Looking at this thread's calls leaves just the request made by
        // adjustResourceRequest.
        EXPECT_EQ(c.asked, xrm.callsOnThisThread());
        EXPECT_EQ(0, arm->applicationShutdown());
    }
}

// The starts of a grant's instance managers through the orchestration
// client to the hosts' agents on loopback addresses: most hosts cut (their
// connects wait out the limit), one whose agent answers.
int noGrant(rud_allocreply*) { return 0; }

// Runs the starts through a real client handle. The steps depend on each other: the home folder
// and its environment come first, then the resource file, the opened and registered client, and
// last the allocation whose id the slots carry.
class ARMStartQueueTest : public ARMFixture {
protected:
    void SetUp() override {
        ARMFixture::SetUp();
        ASSERT_EQ(0, mkdir(home_.file("conf").c_str(), 0700));
    }
    void TearDown() override {
        // Null when a test ended before it allocated. The client unregisters before it is closed,
        // and both come before the base fixture is taken down.
        if (handle_) {
            rud_unregister(handle_);
            rud_close(handle_);
        }
        ARMFixture::TearDown();
    }
    // Registers with the orchestration client over the hosts' resource
    // file and allocates a slot: the allocation the starts name.
    std::string allocate(const std::string& hostLines) {
        // The hosts' lines must be in the file before the client is opened over it. The two fixed
        // entries are added to whatever agents the test names.
        testing_util::writeFile(home_.file("conf/rud_resource.conf"),
                                hostLines + "LUM_ADMIN:15050:localhost:\"/opt/kelo/bin/lum -a\"\n"
                                            "LUM_SDK:15051:localhost\n");
        handle_ = rud_open(nullptr);
        rud_registration registration = {const_cast<char*>("ORK_starts"), nullptr, &callbacks_, 4, 0};
        int32_t out = -1;
        EXPECT_EQ(0, rud_register(handle_, &registration, &out, nullptr));
        rud_alloc_request request = {};
        request.consumer = const_cast<char*>("app1");
        request.maximum = 1;
        char* id = nullptr;
        EXPECT_EQ(0, rud_alloc(handle_, &request, &id));
        // Copied before the client's string is freed. A failed allocation gives an empty id, which
        // the test refuses to go on with.
        const std::string allocId = id ? id : "";
        rud_free_string(&id);
        return allocId;
    }

    // Declared ahead of the environment setting, which takes its path: members are built in the
    // order of their declaration.
    testing_util::TempDir home_;
    testing_util::ScopedEnv keloHome_{"KELO_HOME", home_.path().c_str()};
    // A connect limit of 5 s, as the settings for several hosts give it.
    testing_util::ScopedEnv retries_{"KELO_HOST_RETRY_SECONDS", "10"};
    // A member and not a local, because the registration keeps its address in use beyond allocate.
    rud_callbacks callbacks_ = {&noGrant, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    rud_handle* handle_ = nullptr;
};

// One after another on the caller's thread, each start on a cut host held
// the next for the 5 s connect: the answering host's instance manager would
// start after 30 s, once every cut host's start had failed.
TEST_F(ARMStartQueueTest, AnAnsweringHostsStartGoesOutWhileTheStartsOnCutHostsStillWait) {
    const int cutHosts = 6;
    std::vector<std::string> names;
    std::vector<int> ports;
    std::string lines;
    for (int i = 0; i <= cutHosts; ++i) {
        names.push_back("127.0.0." + std::to_string(i + 2));
        ports.push_back(testing_util::freeLoopbackPort());
        lines += "AGENT:" + std::to_string(ports.back()) + ":" + names.back() + ":0:2:Linux64:1.0\n";
    }
    std::vector<std::unique_ptr<testing_util::CutAgent>> cut;
    for (int i = 0; i < cutHosts; ++i) {
        cut.emplace_back(new testing_util::CutAgent(names[i], ports[i]));
        ASSERT_TRUE(cut.back()->ready()) << names[i];
    }
    StandInAgent answering(names.back(), ports.back());
    const std::string allocId = allocate(lines);
    ASSERT_FALSE(allocId.empty());
    loadApp();
    Ref<ARM> arm = started();
    // From here on the recorded starts are also passed to the client, so the connect to a cut host
    // really waits.
    xrm.startThrough("/c1", handle_);
    xrm.clear();
    const int32_t refs = ARMTestAccess::internalRefs(*arm);

    // The grant's slots in its order, the answering host's last.
    const auto granted = std::chrono::steady_clock::now();
    for (const std::string& name : names)
        ASSERT_EQ(0, arm->onResource(Ref<IXrmRes>(new XrmResource(name.c_str(), 1.0f, "Linux64", allocId.c_str(), "/c1"))));
    const auto handedOver =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - granted);
    // Even a single connect to a cut host on this thread would take the full 5 s, so staying below
    // that shows that onResource only hands the starts over.
    EXPECT_LT(handedOver.count(), 5000);

    // Must come before the wait for the returned slots: the point is that this request arrives
    // while none of the cut hosts has failed.
    ASSERT_TRUE(answering.waitForRequests(1, 60000));
    // No cut host's start had failed yet: it did not wait for them.
    EXPECT_TRUE(xrm.callsOf("replace").empty()) << testing::PrintToString(xrm.calls());
    EXPECT_EQ(0u, answering.requests()[0].find("start:")) << answering.requests()[0];

    // Each cut host's start fails in its own time, and its slot goes back.
    ASSERT_TRUE(xrm.waitFor("replace", cutHosts, 60000));
    ARMTestAccess::waitForStarts(*arm);
    std::vector<std::string> givenBack = xrm.callsOf("replace");
    std::vector<std::string> expected;
    for (int i = 0; i < cutHosts; ++i) expected.push_back("replace(" + names[i] + ", 0, none)");
    // The failures come in no fixed order, so they are sorted. The expected list needs no sorting,
    // as its addresses differ in one rising digit.
    std::sort(givenBack.begin(), givenBack.end());
    EXPECT_EQ(expected, givenBack);
    const std::vector<std::string> starting = ARMTestAccess::starting(*arm);
    ASSERT_EQ(1u, starting.size());
    EXPECT_EQ(names.back(), ARMTestAccess::hostOf(*arm, starting[0]));
    // Seven starts were added and six failed, which leaves the answering host's one reference.
    EXPECT_EQ(refs + 1, ARMTestAccess::internalRefs(*arm));
    EXPECT_EQ(0, arm->applicationShutdown());
}

}  // namespace
