// What the session-manager handle decides itself (timers, time-outs, the
// consumer check, reallocation, getters, flags) and the details of the
// lifecycle states that the state table leaves out (command line, events,
// log lines).
#include "servers/lum/tests/DirectorDoubles.h"
#include "common/events/EventCodes.h"
#include "servers/lum/tests/orks/HandleFixture.h"
#include "testing/LogCollector.h"
#include "base/KeloI18n.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/states/LumOrkStateConsumerNotRegistered.h"
#include "servers/lum/orks/states/LumOrkStateCreatingApp.h"
#include "servers/lum/orks/states/LumOrkStatePinging.h"
#include "servers/lum/orks/states/LumOrkStateResourceAllocated.h"
#include "servers/lum/orks/states/LumOrkStateResourceNotRequested.h"
#include "servers/lum/orks/states/LumOrkStateResourceRequested.h"
#include "servers/lum/orks/states/LumOrkStateRunning.h"
#include "servers/lum/orks/states/LumOrkStateShuttingDown.h"
#include "servers/lum/orks/states/LumOrkStateStarting.h"
#include "testing/Eventually.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace lum_test;
using testing_util::eventually;
using testing_util::LogCollector;
typedef std::vector<std::string> Texts;

const char* const EVENTS = "kelo.common.EventAgent";

HandleSetup withOrk(const std::string& orkAttributes, const std::string& flags = "") {
    HandleSetup setup;
    setup.orkAttributes = orkAttributes;
    setup.flags = flags;
    return setup;
}

std::string orkIdOf(IOrk& ork) {
    ACE_CString id;
    ork.getOrkId(id);
    return id.c_str();
}

std::string describe(Ork& ork) { return ork.describe().c_str(); }

std::vector<std::string> messagesOf(const LogCollector& log, const std::string& level, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : log.messagesAt(level))
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

class OrkHandleTest : public HandleTest {};

// ---- time-outs and timers --------------------------------------------------

// Each state's timer and whether one runs once the state is entered.
TEST_F(OrkHandleTest, EachStateRunsItsTimeOut) {
    const std::string times = "startUpTimeout=\"7\" shutDownTimeout=\"11\"";
    struct Case {
        OrkState* state;
        const char* flags;
        int32_t seconds;
    };
    const std::vector<Case> cases = {
        {OrkStateConsumerNotRegistered::instance(), "", 0}, {OrkStateResourceNotRequested::instance(), "p", 7},
        {OrkStateResourceNotRequested::instance(), "w", 7}, {OrkStateResourceNotRequested::instance(), "u", 11},
        {OrkStateResourceNotRequested::instance(), "", 0},  {OrkStateResourceRequested::instance(), "", 7},
        {OrkStateResourceAllocated::instance(), "", 7},     {OrkStateStarting::instance(), "", 7},
        {OrkStatePinging::instance(), "", 7},               {OrkStateCreatingApp::instance(), "", 7},
        {OrkStateRunning::instance(), "", 0},               {OrkStateShuttingDown::instance(), "u", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state->getName()) + " " + c.flags);
        LogCollector log("lum.orkManager.Ork");
        Ref<Ork> ork = handleIn(c.state, withOrk(times, c.flags));
        EXPECT_EQ(c.seconds, c.state->getTimeout(*ork));
        EXPECT_EQ(c.seconds > 0, ork->getTimerId() >= 0);
        if (c.seconds > 0) {
            EXPECT_EQ((Texts{"Ork::startTimer: " + describe(*ork) + " start timer for " + std::to_string(c.seconds) +
                             " seconds in state <" + c.state->getName() + "> "}),
                      messagesOf(log, "DEBUG", "Ork::startTimer"));
        }
    }
}

// The profile's texts as the time-outs read them: a text that reads as 0 or is
// no number of seconds gives the default; a unit suffix counts in its unit.
TEST_F(OrkHandleTest, TimeOutTextsOfTheProfile) {
    struct Case {
        const char* text;
        int32_t startUp, shutDown;
    };
    for (const Case& c : {Case{"0", 60, 300}, Case{"", 60, 300}, Case{"none", 60, 300}, Case{"60s", 60, 60}, Case{"2m", 120, 120},
                          Case{"120", 120, 120}}) {
        SCOPED_TRACE(c.text);
        const std::string text(c.text);
        Ref<Ork> ork = handleIn(OrkStateResourceNotRequested::instance(),
                                withOrk("startUpTimeout=\"" + text + "\" shutDownTimeout=\"" + text + "\""));
        EXPECT_EQ(c.startUp, OrkStateResourceRequested::instance()->getTimeout(*ork));
        EXPECT_EQ(c.shutDown, ork->getShutdownTimeout());
    }
}

// The override caps the profile's shut-down time-out; Shutting down waits at
// least 1 second even when the cap is 0 (the handle still reports 0).
TEST_F(OrkHandleTest, TheShutdownTimeOutIsCappedByTheOverride) {
    struct Case {
        int32_t cap, handle, shuttingDown;
    };
    for (const Case& c : {Case{-1, 300, 300}, Case{500, 300, 300}, Case{10, 10, 10}, Case{0, 0, 1}, Case{-5, -5, 1}}) {
        SCOPED_TRACE(c.cap);
        Ref<Ork> ork = handleIn(OrkStateResourceNotRequested::instance(), withOrk("shutDownTimeout=\"300\""));
        ork->setShutdownTimeoutOverride(c.cap);
        EXPECT_EQ(c.cap, ork->getShutdownTimeoutOverride());
        EXPECT_EQ(c.handle, ork->getShutdownTimeout());
        EXPECT_EQ(c.shuttingDown, OrkStateShuttingDown::instance()->getTimeout(*ork));
    }
}

TEST_F(OrkHandleTest, TimersBelowOneSecondStartNothingAndStoppingNoTimerDoesNothing) {
    Ref<Ork> ork = handleIn(OrkStateConsumerNotRegistered::instance());
    LogCollector log("lum.orkManager.Ork");
    ork->startTimer(0);
    ork->startTimer(-5);
    EXPECT_EQ(-1, ork->getTimerId());
    ork->stopTimer();
    EXPECT_TRUE(log.lines().empty());
}

// A timer whose state entry was left (for another state, or for the same
// state entered again) finds nothing to do.
TEST_F(OrkHandleTest, ATimerOfAStateEntryAlreadyLeftDoesNothing) {
    Ref<Ork> ork = handleIn(OrkStateResourceRequested::instance());
    Ref<RecordingContext> held(new RecordingContext);
    ork->addPendingConnect(Ref<ISdkConnectionContext>(held.get()));
    LogCollector log("lum.orkManager.Ork", log4cxx::Level::getWarn());

    const uint64_t firstEntry = ork->getStateEntry();
    ork->changeState(OrkStateResourceRequested::instance());
    EXPECT_EQ(0, ork->stateTimeOut(OrkStateResourceRequested::instance(), firstEntry));
    ork->changeState(OrkStateResourceNotRequested::instance());
    EXPECT_EQ(0, ork->stateTimeOut(OrkStateResourceRequested::instance()));

    EXPECT_STREQ("Resource Not Requested", ork->getState()->getName());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(held->replies().empty());
    EXPECT_TRUE(registry.gone().empty());
    EXPECT_TRUE(linkCallsSince().empty());
}

// A real 1-second timer: two identical WARN lines, the registry told, every
// waiting client answered with the time-out error (consumer, seconds), and
// the handle in the state the time-out led to, without a timer.
TEST_F(OrkHandleTest, AnExpiredTimerAnswersEveryWaitingClient) {
    LogCollector log("lum.orkManager.Ork", log4cxx::Level::getWarn());
    Ref<Ork> ork = handleIn(OrkStateResourceRequested::instance(), withOrk("startUpTimeout=\"1\""));
    std::vector<Ref<RecordingContext>> held = {new RecordingContext, new RecordingContext};
    for (const Ref<RecordingContext>& context : held) ork->addPendingConnect(Ref<ISdkConnectionContext>(context.get()));

    ASSERT_TRUE(eventually([&] { return held[1]->replies().size() == 1; }, 5000));
    const std::string warn = "Ork::stateTimeOut: " + describe(*ork) +
                             " timed out in state <Resource Requested> after 1 seconds";
    // The third line is the reason of a wait for a slot (below).
    const Texts lines = log.messagesAt("WARN");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ((Texts{warn, warn}), Texts(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(Texts{orkIdOf(*ork)}, registry.gone());
    const ACE_CString reason = vor::messageText(lum::MSG_NO_SLOT_GRANTED);
    for (const Ref<RecordingContext>& context : held) {
        EXPECT_EQ(Texts{"error 25034"}, context->replies());
        EXPECT_EQ((std::vector<vor::ArgList>{{ork->getName(), "1", reason}}), context->errorArguments());
    }
    EXPECT_STREQ("Resource Not Requested", ork->getState()->getName());
    EXPECT_EQ(-1, ork->getTimerId());
}

// The time-out of a wait for a session-manager slot says why no slot came:
// the slots held and by which applications, or that none was granted, and
// how one comes free; the client's error carries it, the log says it. Other
// states' time-outs give no reason.
TEST_F(OrkHandleTest, ASlotWaitThatTimesOutNamesTheSlotsAndTheirHolders) {
    using SlotHolder = IOrkGoneCallBack::SlotHolder;
    struct Case {
        OrkState* state;
        std::vector<SlotHolder> holders;
        std::vector<std::string> reason;
        std::vector<std::string> notInReason;
    };
    // 2026-12-28 14:02:10 UTC.
    const time_t askedAt = 1798466530;
    const SlotHolder unasked{"vorping4.0", {}};
    const SlotHolder idle{"SampleApp", {0, askedAt}};
    const SlotHolder busy{"MyApp", {2, askedAt}};
    const SlotHolder idleBefore{"Other", {0, askedAt - 60}};
    const Case cases[] = {
        {OrkStateResourceRequested::instance(),
         {unasked, idle},
         {" It waited for a session-manager slot: all 2 ",
          "held, by the session managers of vorping4.0, SampleApp. Of them, SampleApp had no open session when the "
          "director asked at 14:02:10 UTC. A slot comes free",
          "kelocontrol app disable", "whatever its applicationLingerTime", "the AGENT lines of conf/rud_resource.conf"},
         {}},
        // The latest time asked is given.
        {OrkStateResourceRequested::instance(),
         {idleBefore, busy, idle},
         {"by the session managers of Other, MyApp, SampleApp. Of them, Other, SampleApp had no open session when "
          "the director asked at 14:02:10 UTC."},
         {}},
        // None told to be idle: no such sentence.
        {OrkStateResourceRequested::instance(), {unasked, busy}, {"of vorping4.0, MyApp. A slot comes free"}, {"Of them"}},
        {OrkStateResourceRequested::instance(), {}, {" It waited for a session-manager slot, and none was granted"}, {}},
        {OrkStateStarting::instance(), {unasked}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state->getName()) + " " + std::to_string(c.holders.size()));
        registry.holdSlots(c.holders);
        Ref<Ork> ork = handleIn(c.state);
        Ref<RecordingContext> client(new RecordingContext);
        ork->addPendingConnect(Ref<ISdkConnectionContext>(client.get()));
        LogCollector log("lum.orkManager.Ork", log4cxx::Level::getWarn());
        EXPECT_EQ(lum::STATE_TIMED_OUT, ork->stateTimeOut(ork->getState()));
        delete vor::takeLastError();
        const std::vector<vor::ArgList> arguments = client->errorArguments();
        ASSERT_EQ(1u, arguments.size());
        ASSERT_EQ(3u, arguments[0].size());
        const std::string reason = arguments[0][2].c_str();
        for (const std::string& part : c.reason) EXPECT_NE(std::string::npos, reason.find(part)) << reason;
        for (const std::string& part : c.notInReason) EXPECT_EQ(std::string::npos, reason.find(part)) << reason;
        EXPECT_EQ(c.reason.empty(), reason.empty()) << reason;
        const Texts lines = log.messagesAt("WARN");
        EXPECT_EQ(c.reason.empty() ? 2u : 3u, lines.size());
        if (!c.reason.empty()) {
            EXPECT_EQ("Ork::stateTimeOut: " + describe(*ork) + "." + reason, lines.back());
        }
    }
}

// A client's request that waits for a slot has the holders asked how busy
// they are (each such request once); the handle's own requests, and a
// client's that does not wait for a slot, ask nothing.
TEST_F(OrkHandleTest, AClientWaitingForASlotHasTheSlotHoldersAsked) {
    Ref<Ork> waiting = handleIn(OrkStateResourceRequested::instance());
    Ref<RecordingContext> client(new RecordingContext);
    EXPECT_LE(0, waiting->request(Ref<ISdkConnectionContext>(client.get())));
    EXPECT_EQ(1, registry.asked());
    EXPECT_LE(0, waiting->request(Ref<ISdkConnectionContext>(new RecordingContext)));
    EXPECT_EQ(2, registry.asked());
    EXPECT_LE(0, waiting->request(Ref<ISdkConnectionContext>()));
    EXPECT_EQ(2, registry.asked());
    Ref<Ork> starting = handleIn(OrkStateStarting::instance());
    EXPECT_LE(0, starting->request(Ref<ISdkConnectionContext>(new RecordingContext)));
    EXPECT_EQ(2, registry.asked());
    delete vor::takeLastError();
}

// Only a handle that waits for its session manager to end says it is
// ending: the orderly stop drops the records of those alone.
TEST_F(OrkHandleTest, OnlyShuttingDownIsEnding) {
    const std::pair<OrkState*, bool> cases[] = {
        {OrkStateShuttingDown::instance(), true},   {OrkStateRunning::instance(), false},
        {OrkStateCreatingApp::instance(), false},   {OrkStateStarting::instance(), false},
        {OrkStateResourceRequested::instance(), false},
    };
    for (const auto& [state, ending] : cases) EXPECT_EQ(ending, handleIn(state)->isEnding()) << state->getName();
}

// A client answered with the time-out error can reach the handle at once:
// the answers go out after the state lock is let go.
TEST_F(OrkHandleTest, TimeOutAnswersGoOutWithoutTheStateLock) {
    struct ProbingContext : RecordingContext {
        explicit ProbingContext(Ork* ork) : ork(ork) {}
        int32_t sdkReply(const IVorErrorInfo* error) override {
            auto probe = std::async(std::launch::async, [this] { ork->getOrkConnection(); });
            handleFree = probe.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
            return RecordingContext::sdkReply(error);
        }
        Ork* ork;
        std::atomic<bool> handleFree{false};
    };
    Ref<Ork> ork = handleIn(OrkStateResourceRequested::instance());
    Ref<ProbingContext> client(new ProbingContext(ork.get()));
    ork->addPendingConnect(Ref<ISdkConnectionContext>(client.get()));
    EXPECT_EQ(lum::STATE_TIMED_OUT, ork->stateTimeOut(ork->getState()));
    EXPECT_EQ(Texts{"error 25034"}, client->replies());
    EXPECT_TRUE(client->handleFree);
    delete vor::takeLastError();
}

// Each event is logged with the handle, the operation and the state it
// meets; each state change with both states.
TEST_F(OrkHandleTest, EventsAndStateChangesAreLogged) {
    Ref<Ork> ork = handleIn(OrkStateResourceNotRequested::instance());
    Ref<RecordingContext> client(new RecordingContext);
    LogCollector log("lum.orkManager.Ork");
    ASSERT_EQ(0, ork->request(Ref<ISdkConnectionContext>(client.get())));
    EXPECT_EQ(0, ork->release());
    const std::string handle = describe(*ork);
    EXPECT_EQ((Texts{"Ork::request: " + handle + " : <Ork::request> in <Resource Not Requested>",
                     "Ork::changeState: " + handle + " changing state from <Resource Not Requested> to <Resource "
                                                     "Requested>",
                     "Ork::startTimer: " + handle + " start timer for 60 seconds in state <Resource Requested> ",
                     "Ork::_release: " + handle + " : <Ork::_release> in <Resource Requested>",
                     "Ork::changeState: " + handle + " changing state from <Resource Requested> to <Resource Not "
                                                     "Requested>",
                     "Ork::stopTimer: " + handle + " stop timer in state <Resource Requested> ",
                     "Ork::_release: " + handle + " : <Ork::_release> in <Resource Not Requested>"}),
              log.messagesAt("DEBUG"));
    EXPECT_EQ((std::vector<vor::ArgList>{{appNameOf(*ork).c_str()}}), client->errorArguments());
}

// The registered timer holds its handle: dropped by everyone else, the
// handle still runs its time-out, and goes once the timer has run.
TEST_F(OrkHandleTest, ATimerKeepsItsHandleUntilItHasRun) {
    static std::atomic<bool> linkGone;
    linkGone = false;  // as an earlier run of the case left it otherwise
    struct WatchedConnection : RecordingConnection {
        WatchedConnection() : RecordingConnection(1, "h9:1") {}
        ~WatchedConnection() override { linkGone = true; }
    };
    Ork::ConnectionFactory previous = Ork::setConnectionFactory(
        [](IOrkRegisterServer*, const ACE_CString&, const ACE_CString&, int32_t, const VorStringVector&) {
            return Ref<IOrkConnection>(new WatchedConnection);
        });
    {
        Ref<IApplication> application =
            makeApplication("alone", "/sm/alone", orkProfile("alone", "/sm/alone", "startUpTimeout=\"1\""));
        Ref<Ork> ork(new Ork(application, "lumhost:7000", &registry));
        ork->setConnection(nullptr, "h9:1", 1, VorStringVector());
        // Resource Not Requested then runs no timer of its own.
        ork->setConsumerWanted(true);
        ork->changeState(OrkStateResourceRequested::instance());
    }
    Ork::setConnectionFactory(previous);
    EXPECT_FALSE(linkGone);
    EXPECT_TRUE(eventually([&] { return registry.gone().size() == 1; }, 5000));
    EXPECT_TRUE(eventually([&] { return linkGone.load(); }, 5000));
}

// ---- consumer registration -------------------------------------------------

TEST_F(OrkHandleTest, AConsumerHeldByAnotherHandleIsRefused) {
    Ref<Ork> running = handleIn(OrkStateRunning::instance());
    Ref<Ork> waiting = handleIn(OrkStateResourceRequested::instance());
    struct Case {
        const char* name;
        int which;  // 0 none, 1 this very handle, 2 one with a manager link, 3 one without
        int32_t result;
    };
    for (const Case& c : {Case{"no holder", 0, 0}, Case{"this very handle", 1, 0},
                          Case{"another with a link", 2, lum::CONSUMER_HELD_BY_RUNNING_ORK},
                          Case{"another without a link", 3, lum::CONSUMER_STILL_REGISTERED}}) {
        SCOPED_TRACE(c.name);
        Ref<Ork> ork = handleIn(OrkStateConsumerNotRegistered::instance(), withOrk("", "p"));
        ork->setPreStart(false);
        const Ref<Ork> holders[] = {Ref<Ork>(), ork, running, waiting};
        registry.holdConsumer(Ref<IOrk>(holders[c.which].get()));
        LogCollector log("lum.orkManager.Ork", log4cxx::Level::getWarn());

        EXPECT_EQ(c.result, ork->registerConsumer());
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (c.result == 0) {
            EXPECT_STREQ("Resource Not Requested", ork->getState()->getName());
            EXPECT_EQ(Texts{"rud_register2"}, linkCallsSince());
            EXPECT_TRUE(ork->isPreStart()) << "read again from the application";
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_STREQ("Consumer Not Registered", ork->getState()->getName());
        EXPECT_TRUE(linkCallsSince().empty()) << "the state is not called";
        EXPECT_FALSE(ork->isPreStart()) << "not read again after a failure";
        const std::string consumer = ork->getName().c_str();
        const std::string other = appNameOf(*holders[c.which]);
        if (c.which == 2) {
            EXPECT_EQ((vor::ArgList{consumer.c_str(), other.c_str(), "4711", "h1:5000"}), error->getArguments());
            EXPECT_EQ(Texts{"Ork::registerConsumer: " + describe(*ork) +
                            ". Consumer already registered in state <Consumer Not Registered>. Need to wait for ork "
                            "pid(4711) on host (h1:5000) to finish."},
                      log.messagesAt("WARN"));
        } else {
            EXPECT_EQ((vor::ArgList{consumer.c_str(), other.c_str()}), error->getArguments());
            EXPECT_EQ(Texts{"Ork::registerConsumer: Consumer " + consumer + " still registered for application " +
                            other},
                      log.messagesAt("WARN"));
        }
    }
    registry.holdConsumer(Ref<IOrk>());
}

// From Resource Requested on, the consumer counts as registered already.
TEST_F(OrkHandleTest, RegisteringTheConsumerAgainFromResourceRequestedOnIsRefused) {
    for (OrkState* state : {static_cast<OrkState*>(OrkStateResourceRequested::instance()),
                            static_cast<OrkState*>(OrkStateResourceAllocated::instance()),
                            static_cast<OrkState*>(OrkStateStarting::instance()),
                            static_cast<OrkState*>(OrkStatePinging::instance()),
                            static_cast<OrkState*>(OrkStateCreatingApp::instance()),
                            static_cast<OrkState*>(OrkStateRunning::instance()),
                            static_cast<OrkState*>(OrkStateShuttingDown::instance())}) {
        SCOPED_TRACE(state->getName());
        Ref<Ork> ork = handleIn(state);
        EXPECT_EQ(lum::CONSUMER_STILL_REGISTERED, ork->registerConsumer());
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error);
        EXPECT_EQ((vor::ArgList{ork->getName(), appNameOf(*ork).c_str()}), error->getArguments());
        EXPECT_EQ(state, ork->getState());
        EXPECT_TRUE(linkCallsSince().empty());
    }
}

// ---- grants, reallocation, registration --------------------------------------

TEST_F(OrkHandleTest, AGrantOutsideResourceRequestedGoesBackAtOnce) {
    for (OrkState* state : {static_cast<OrkState*>(OrkStateResourceNotRequested::instance()),
                            static_cast<OrkState*>(OrkStateResourceAllocated::instance()),
                            static_cast<OrkState*>(OrkStateStarting::instance()),
                            static_cast<OrkState*>(OrkStatePinging::instance()),
                            static_cast<OrkState*>(OrkStateCreatingApp::instance()),
                            static_cast<OrkState*>(OrkStateRunning::instance()),
                            static_cast<OrkState*>(OrkStateShuttingDown::instance())}) {
        SCOPED_TRACE(state->getName());
        Ref<Ork> ork = handleIn(state);
        Ref<IXrmRes> leased = ork->getResource();
        LogCollector log("lum.orkManager.OrkState");
        Ref<IXrmRes> grant = makeSlot("h2", "late", ork->getName().c_str());
        EXPECT_EQ(0, ork->allocate(grant));
        EXPECT_EQ(Texts{"rud_release h2:1 1"}, linkCallsSince());
        EXPECT_EQ(state, ork->getState());
        EXPECT_EQ(leased, ork->getResource());
        EXPECT_EQ((Texts{"Ork::allocate(): Ignoring ork <allocate> request on state: " + std::string(state->getName())}),
                  log.messagesAt("DEBUG"));
    }
}

// A reclaim that takes the slot: the slot is dropped without being handed
// back, Resource Not Requested asks for a new one, and the grace period caps
// the shut-down time-out from then on.
TEST_F(OrkHandleTest, AReclaimOfTheSlotAsksForANewOneAndCapsTheShutdownTimeOut) {
    Ref<Ork> ork = handleIn(OrkStateRunning::instance(), withOrk("shutDownTimeout=\"300\""));
    LogCollector log("lum.orkManager.Ork");
    EXPECT_EQ(0, ork->realloc(false, true, 30));
    EXPECT_EQ(Texts{"rud_realloc 1"}, linkCallsSince());
    EXPECT_STREQ("Resource Requested", ork->getState()->getName());
    EXPECT_FALSE(ork->getResource());
    EXPECT_EQ(30, ork->getShutdownTimeout());
    EXPECT_EQ((Texts{"Ork::realloc: " + describe(*ork) + " : <Ork::realloc(keepRunning = true)> in <Running>"}),
              messagesOf(log, "DEBUG", "Ork::realloc"));
}

// After a director restart the handle waits in Starting without a slot; a
// registration then keeps the new link and is refused.
TEST_F(OrkHandleTest, ARegistrationWithoutALeasedSlotIsRefused) {
    Ref<Ork> restored = handleIn(OrkStateConsumerNotRegistered::instance());
    EXPECT_EQ(0, restored->restore("persisted-ork-id"));
    EXPECT_EQ("persisted-ork-id", orkIdOf(*restored));
    Ref<Ork> pinging = handleIn(OrkStatePinging::instance());
    pinging->setResource(Ref<IXrmRes>());
    for (const Ref<Ork>& ork : {restored, pinging}) {
        SCOPED_TRACE(ork->getState()->getName());
        OrkState* state = ork->getState();
        VorStringVector attributes;
        attributes.push_back("5150");
        EXPECT_EQ(lum::NO_RESOURCE_LEASED, ork->run(nullptr, "h3:6000", 1, attributes));
        EXPECT_EQ(lum::NO_RESOURCE_LEASED, takeLastErrorCode());
        EXPECT_EQ(state, ork->getState());
        ASSERT_TRUE(ork->getConnection());
        EXPECT_EQ(ACE_CString("h3:6000"), ork->getConnection()->getOrkUrl());
    }
}

TEST_F(OrkHandleTest, IgnoredEventsSaySoAndChangeNothing) {
    struct Case {
        OrkState* state;
        std::function<int32_t(Ork&)> event;
        const char* line;
    };
    const std::vector<Case> cases = {
        {OrkStateResourceNotRequested::instance(),
         [](Ork& ork) { return ork.run(nullptr, "h1:1", 1, VorStringVector()); },
         "OrkState::run(): Ignoring ork <run> request on state: Resource Not Requested"},
        {OrkStateStarting::instance(), [](Ork& ork) { return ork.provision(); },
         "OrkState::provision(): Ignoring ork <provision> request on state: Starting"},
        {OrkStateRunning::instance(), [](Ork& ork) { return ork.profileAccepted(); },
         "OrkState::profileAccepted(): Ignoring ork <profileAccepted> request on state: Running"},
        {OrkStateResourceRequested::instance(), [](Ork& ork) { return ork.unregister(); },
         "Ork::unregister(): Ignoring ork <unregister> request on state: Resource Requested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Ref<Ork> ork = handleIn(c.state);
        const uint64_t entry = ork->getStateEntry();
        LogCollector log("lum.orkManager.OrkState");
        EXPECT_EQ(0, c.event(*ork));
        EXPECT_EQ(Texts{c.line}, log.messagesAt("DEBUG"));
        EXPECT_EQ(entry, ork->getStateEntry());
        EXPECT_TRUE(linkCallsSince().empty());
    }
}

// ---- starting the session manager ------------------------------------------

TEST_F(OrkHandleTest, TheManagerStartsWithTheQuotedCommandAndTheEntrysEnvironment) {
    HandleSetup setup;
    setup.osTypes = "<osType name=\"Linux64\" startCmd=\"/opt/my ork/bin/ork\" runAs=\"kelo\">"
                    "<env name=\"A\">1</env><env name=\"B\">${A}/x</env></osType>";
    Ref<Ork> ork = handleIn(OrkStateResourceAllocated::instance(), setup);
    LogCollector log("lum.orkManager.OrkStateResourceAllocated");
    ASSERT_EQ(0, ork->provision());

    const std::string command = "\"/opt/my ork/bin/ork\" -i " + orkIdOf(*ork) + " -u lumhost:7000 -a " + appNameOf(*ork);
    const std::vector<testing_util::FakeRudCall> starts = rud.calls("rud_startcontainer");
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(command, starts.back().get("command"));
    EXPECT_EQ("kelo", starts.back().get("user"));
    const Texts environment = starts.back().all("env");
    ASSERT_GE(environment.size(), 3u);
    EXPECT_EQ((Texts{"A=1", "B=1/x"}), Texts(environment.begin(), environment.begin() + 2));
    EXPECT_EQ((Texts{"OrkState::provision(): Starting: " + command + " run as: kelo",
                     "OrkState::provision(): ORK env: A=1", "OrkState::provision(): ORK env: B=1/x"}),
              log.messagesAt("DEBUG"));
    EXPECT_STREQ("Starting", ork->getState()->getName());
}

// Without an entry of its own, a Linux64 host gets the stack's program: the
// orchestration agent reads "${ANK_TOP}/kelo" as the stack folder, so this
// names <stack>/bin/ork.
TEST_F(OrkHandleTest, ALinux64HostWithoutAnEntryStartsTheStacksProgram) {
    HandleSetup setup;
    setup.osTypes = "";
    Ref<Ork> ork = handleIn(OrkStateResourceAllocated::instance(), setup);
    ASSERT_EQ(0, ork->provision());
    EXPECT_EQ("\"${ANK_TOP}/kelo/bin/ork\" -i " + orkIdOf(*ork) + " -u lumhost:7000 -a " + appNameOf(*ork),
              rud.calls("rud_startcontainer").back().get("command"));
}

// A profile without an entry for the slot's OS type raises event 75040 and
// gives the slot back; a container that does not start raises no event.
TEST_F(OrkHandleTest, OnlyAMissingOsTypeEntryRaisesAnEvent) {
    LogCollector events(EVENTS);
    Ref<Ork> refused = handleIn(OrkStateResourceAllocated::instance());
    rud.script("answer rud_startcontainer -1 19");
    EXPECT_GT(0, refused->provision());
    delete vor::takeLastError();
    EXPECT_TRUE(messagesOf(events, "ERROR", "75040").empty());

    Ref<Ork> ork = handleIn(OrkStateResourceAllocated::instance());
    Ref<RecordingContext> held(new RecordingContext);
    ork->addPendingConnect(Ref<ISdkConnectionContext>(held.get()));
    const std::string app = appNameOf(*ork);
    VorErrorInfo missing(lum::OS_TYPE_UNKNOWN, "here", "", "", {"Linux64", app.c_str()});
    OrkStateResourceAllocated::answerProvisionFailure(*ork, missing);

    EXPECT_EQ(Texts{"error 25018"}, held->replies());
    EXPECT_EQ(Texts{eventLine(75040, {app, "h1", "Linux64"})}, messagesOf(events, "ERROR", "75040"));
    EXPECT_EQ(Texts{"rud_release h1:1 1"}, linkCallsSince());
    EXPECT_STREQ("Resource Not Requested", ork->getState()->getName());
}

// ---- shutting down -----------------------------------------------------------

// A reclaim with no grace period ends the manager: the container is stopped
// after 1 second, once, and no further timer runs (the profile's 300
// seconds are capped to 0, which would otherwise mean no timer at all).
TEST_F(OrkHandleTest, ShuttingDownWithNoGracePeriodStopsTheManagerAfterOneSecond) {
    Ref<Ork> ork = handleIn(OrkStateRunning::instance(), withOrk("shutDownTimeout=\"300\""));
    ASSERT_EQ(0, ork->realloc(true, false, 0));
    EXPECT_STREQ("Shutting down", ork->getState()->getName());
    EXPECT_EQ(0, ork->getShutdownTimeout());
    EXPECT_GE(ork->getTimerId(), 0);

    ASSERT_TRUE(eventually([&] { return rud.calls("rud_signalcontainer").size() == 1; }, 5000));
    EXPECT_TRUE(eventually([&] { return ork->getTimerId() == -1; }, 2000));
    EXPECT_EQ(Texts{"rud_signalcontainer 7"}, linkCallsSince());
    EXPECT_STREQ("Shutting down", ork->getState()->getName());
}

// A client that asks while the old manager shuts down waits, and a new
// manager is asked for once the old one's link has gone.
TEST_F(OrkHandleTest, AClientWaitingWhileShuttingDownGetsANewManager) {
    Ref<Ork> ork = handleIn(OrkStateRunning::instance());
    bool forwarded = false;
    ASSERT_EQ(0, ork->shutdownApp("admin", appNameOf(*ork).c_str(), forwarded));
    ASSERT_STREQ("Shutting down", ork->getState()->getName());
    Ref<RecordingContext> client(new RecordingContext);
    EXPECT_EQ(0, ork->request(Ref<ISdkConnectionContext>(client.get())));
    EXPECT_TRUE(ork->isWorkloadPending());

    EXPECT_EQ(0, ork->restart());
    EXPECT_STREQ("Resource Requested", ork->getState()->getName());
    EXPECT_EQ((Texts{"rud_release h1:1 1", "rud_unregister", "rud_register2", "rud_alloc"}), linkCallsSince());
    EXPECT_TRUE(client->replies().empty());
    EXPECT_EQ(1u, ork->pendingConnectCount());
}

// A manager that refuses the disable or shut-down it was sent keeps serving:
// its handle is Running again, no timer stops its container, the client that
// came meanwhile gets its URL, and a later disable is sent again. A refusal
// after a reclaim changes nothing: the reclaimed slot must still be freed.
TEST_F(OrkHandleTest, ARefusedShutDownLeavesTheHandleRunningNotShuttingDown) {
    for (const bool disable : {true, false}) {
        SCOPED_TRACE(disable ? "disable" : "shutdown");
        Ref<Ork> ork = handleIn(OrkStateRunning::instance(), withOrk("", "r"));
        const ACE_CString app = appNameOf(*ork).c_str();
        bool forwarded = false;
        ASSERT_EQ(0, disable ? ork->disableApp("admin", app, forwarded) : ork->shutdownApp("admin", app, forwarded));
        ASSERT_TRUE(forwarded);
        ASSERT_STREQ("Shutting down", ork->getState()->getName());
        Ref<RecordingContext> client(new RecordingContext);
        EXPECT_EQ(0, ork->request(Ref<ISdkConnectionContext>(client.get())));

        EXPECT_EQ(0, ork->shutdownRefused());
        EXPECT_STREQ("Running", ork->getState()->getName());
        EXPECT_TRUE(ork->isConsumerWanted());
        EXPECT_EQ(-1, ork->getTimerId());
        EXPECT_EQ(Texts{"url h1:5000"}, client->replies());
        EXPECT_EQ(0u, ork->pendingConnectCount());
        EXPECT_TRUE(linkCallsSince().empty());

        forwarded = false;
        ASSERT_EQ(0, ork->disableApp("admin", app, forwarded));
        EXPECT_TRUE(forwarded);
        EXPECT_STREQ("Shutting down", ork->getState()->getName());
    }

    Ref<Ork> reclaimed = handleIn(OrkStateRunning::instance(), withOrk("", "r"));
    ASSERT_EQ(0, reclaimed->realloc(true, false, 30));
    ASSERT_STREQ("Shutting down", reclaimed->getState()->getName());
    EXPECT_EQ(0, reclaimed->shutdownRefused());
    EXPECT_STREQ("Shutting down", reclaimed->getState()->getName());
    EXPECT_GE(reclaimed->getTimerId(), 0);
}

// ---- flags and getters -------------------------------------------------------

TEST_F(OrkHandleTest, ApplicationControlsClearForwardedFirst) {
    struct Case {
        OrkState* state;
        const char* flags;
        bool disable;
        bool forwarded;
    };
    for (const Case& c : {Case{OrkStateResourceNotRequested::instance(), "", false, false},
                          Case{OrkStateResourceNotRequested::instance(), "", true, false},
                          Case{OrkStateRunning::instance(), "n", false, false},
                          Case{OrkStateRunning::instance(), "n", true, false},
                          Case{OrkStateRunning::instance(), "", false, true},
                          Case{OrkStateRunning::instance(), "", true, true}}) {
        SCOPED_TRACE(std::string(c.state->getName()) + (c.disable ? " disable" : " shutdown") + " " + c.flags);
        Ref<Ork> ork = handleIn(c.state, withOrk("", c.flags));
        bool forwarded = true;
        const ACE_CString app = appNameOf(*ork).c_str();
        EXPECT_EQ(0, c.disable ? ork->disableApp("admin", app, forwarded) : ork->shutdownApp("admin", app, forwarded));
        EXPECT_EQ(c.forwarded, forwarded);
    }
}

// Recovery marks the workload pending before anything can fail: here the
// profile cannot be read when Resource Requested is entered.
TEST_F(OrkHandleTest, RecoveryMarksTheWorkloadPendingEvenWhenItFails) {
    Ref<IApplication> application = makeApplication("broken", "/sm/broken", "<Profile/>");
    Ref<Ork> ork(new Ork(application, "lumhost:7000", &registry));
    handles.push_back(ork);
    EXPECT_FALSE(ork->isWorkloadPending());
    EXPECT_EQ(lum::PROFILE_SECTION_MISSING, ork->recover(makeSlot("h1", "a", "/sm/broken")));
    EXPECT_EQ(lum::PROFILE_SECTION_MISSING, takeLastErrorCode());
    EXPECT_TRUE(ork->isWorkloadPending());
}

// The link is reported only where the state exposes it.
TEST_F(OrkHandleTest, GettersReportTheManagerOnlyWhereTheStateExposesIt) {
    struct Case {
        OrkState* state;
        int32_t pid;
        const char* url;
    };
    for (const Case& c : {Case{OrkStateConsumerNotRegistered::instance(), 0, "kept"},
                          Case{OrkStateCreatingApp::instance(), 0, "kept"},
                          Case{OrkStateRunning::instance(), 4711, "h1:5000"},
                          Case{OrkStateShuttingDown::instance(), 4711, "h1:5000"}}) {
        SCOPED_TRACE(c.state->getName());
        Ref<Ork> ork = handleIn(c.state);
        int32_t pid = 99;
        ACE_CString url("kept");
        EXPECT_EQ(0, ork->getOrkPid(pid));
        EXPECT_EQ(0, ork->getOrkUrl(url));
        EXPECT_EQ(c.pid, pid);
        EXPECT_EQ(ACE_CString(c.url), url);
        EXPECT_EQ(c.state != OrkStateConsumerNotRegistered::instance(), ork->isConsumerRegistered());
    }
}

}  // namespace
