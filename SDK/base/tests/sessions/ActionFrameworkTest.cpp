#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/actions/SessionAction.h"
#include "SDK/base/core/WaitHandle.h"

#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The common behaviour of every client action, on a small action whose
// typed sender's result is scripted: its context, its send results, its
// failures and their texts, the order of its completion, its reaction to a
// lost and a re-established connection, and its two reference counts.
namespace {

using kelo::InterfaceSmartPtr;
using kelo_test::ErrorView;
using kelo_test::lastExceptionOf;
using testing_util::LogCollector;

// Sends nothing: each execute counts and reports the scripted result as the
// typed sender's. It records whether its waiter was woken when preComplete
// and postComplete ran, and tells a flag when it is deleted.
class ProbeAction : public kelo::SessionAction {
public:
    explicit ProbeAction(const std::string& context = "", std::atomic<bool>* deleted = nullptr)
        : SessionAction("ProbeAction", static_cast<tranzo::Proxy*>(nullptr), nullptr, context), deleted_(deleted) {}

    void execute() override {
        setState(kelo::ACTION_EXECUTING);
        ++executed;
        requestSent(sendResult);
    }

    using BaseAction::getState;
    using BaseAction::completeWith;
    using BaseAction::fatalError;
    using BaseAction::sendCompleted;
    using BaseAction::setContext;
    using BaseAction::setLastCommError;
    using BaseAction::getLastCommError;
    using BaseAction::validateConnection;

    int sendResult = 0;
    std::atomic<int> executed{0};
    std::vector<std::string> steps;
    // Off: the completion's steps ask for no wait handle.
    bool recordSteps = true;

protected:
    ~ProbeAction() override {
        if (deleted_) *deleted_ = true;
    }
    void preComplete() override {
        if (recordSteps) steps.push_back(std::string("pre:") + (woken() ? "woken" : "waiting"));
    }
    void postComplete() override {
        if (recordSteps) steps.push_back(std::string("post:") + (woken() ? "woken" : "waiting"));
    }

private:
    bool woken() {
        try {
            getWaitHandle()->wait(0);
            return true;
        } catch (...) {
            return false;
        }
    }
    std::atomic<bool>* deleted_;
};

InterfaceSmartPtr<ProbeAction> makeProbe(const std::string& context = "") {
    InterfaceSmartPtr<ProbeAction> probe;
    *&probe = new ProbeAction(context);
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = new kelo::WaitHandle();
    probe->setWaitHandle(waitHandle.get());
    return probe;
}

bool actionFrameworkTestSignalled(kelo::IAction* action) {
    try {
        action->getWaitHandle()->wait(0);
        return true;
    } catch (...) {
        return false;
    }
}

const testing_util::Regex ACTION_FRAMEWORK_TEST_UUID_TEXT("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");

// A fresh context is a UUID's 36-character text, another for every action;
// a given one goes through the UUID form and comes back as the same text;
// anything else is refused with 0x86004E3E.
TEST(ActionFrameworkTest, ContextIsAUuidText) {
    const std::string first = makeProbe()->getContext();
    EXPECT_TRUE(testing_util::regexMatch(first, ACTION_FRAMEWORK_TEST_UUID_TEXT)) << first;
    EXPECT_NE(first, makeProbe()->getContext());
    const std::string fixed = "d3fb5851-ba72-49a7-a147-8a2806f63b87";
    EXPECT_EQ(fixed, makeProbe(fixed)->getContext());

    InterfaceSmartPtr<ProbeAction> probe = makeProbe();
    for (const std::string& bad : {std::string("not-a-uuid"), fixed + "0", fixed.substr(0, 35) + "g", std::string()}) {
        const ErrorView refused = kelo_test::raisedBy([&] { probe->setContext(bad); });
        EXPECT_EQ(kelo::KELO_E_ALLOCATION, refused.code) << bad;
        EXPECT_NE(std::string::npos, refused.description.find("BaseAction.Context")) << refused.description;
    }
    probe->setContext(fixed);
    EXPECT_EQ(fixed, probe->getContext());
}

// The typed sender's result of execute, with and without the fail-fast
// flag. A request that could not be encoded (-100) fails at once either
// way; a lost channel (-1) or a missing proxy (-9) fails only a fail-fast
// action and leaves any other waiting for the reconnection.
TEST(ActionFrameworkTest, SendResults) {
    struct Case {
        int result;
        bool failFast;
        int32_t state;
        int32_t code;
    };
    const Case cases[] = {
        {0, false, kelo::ACTION_EXECUTING, 0},
        {-1, false, kelo::ACTION_EXECUTING, 0},
        {-9, false, kelo::ACTION_EXECUTING, 0},
        {-100, false, kelo::ACTION_FAILED, kelo::KELO_E_DISPATCH},
        {-1, true, kelo::ACTION_FAILED, kelo::KELO_E_CLIENT_DISCONNECTED},
        {-9, true, kelo::ACTION_FAILED, kelo::KELO_E_CLIENT_DISCONNECTED},
        {-100, true, kelo::ACTION_FAILED, kelo::KELO_E_CLIENT_DISCONNECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.failFast ? " fail-fast" : ""));
        InterfaceSmartPtr<ProbeAction> probe = makeProbe();
        probe->sendResult = c.result;
        probe->setShouldFailOnAnyError(c.failFast);
        probe->execute();
        EXPECT_EQ(c.state, probe->getState());
        EXPECT_EQ(c.state == kelo::ACTION_FAILED, actionFrameworkTestSignalled(probe.get())) << "the waiter wakes only on the end";
        const ErrorView failure = lastExceptionOf(probe.get());
        EXPECT_EQ(c.code, failure.code);
        if (c.code == kelo::KELO_E_DISPATCH) {
            EXPECT_EQ("General communication error ... error dispatching ProbeAction()", failure.description);
        }
        if (c.code == kelo::KELO_E_CLIENT_DISCONNECTED) {
            EXPECT_EQ("Client disconnected from system: ProbeAction", failure.description);
        }
    }
}

// A send failure known only from the send's completion is kept after that
// completion's own check: it fails a fail-fast action at the next check, and
// a later 0 does not wipe it.
TEST(ActionFrameworkTest, AFailureReportedOnlyAtTheSendCompletionFailsAtTheNextCheck) {
    InterfaceSmartPtr<ProbeAction> probe = makeProbe();
    probe->setShouldFailOnAnyError(true);
    probe->execute();
    probe->sendCompleted(-10057);
    EXPECT_EQ(kelo::ACTION_EXECUTING, probe->getState());
    probe->setLastCommError(0);
    EXPECT_EQ(-10057, probe->getLastCommError());
    probe->validateConnection();
    EXPECT_EQ(kelo::ACTION_FAILED, probe->getState());
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, lastExceptionOf(probe.get()).code);

    InterfaceSmartPtr<ProbeAction> sent = makeProbe();
    sent->execute();
    sent->sendCompleted(0);
    EXPECT_EQ(kelo::ACTION_SENT, sent->getState());
}

// The send's completion moves only an executing action on, and never takes
// back an end that comes at the same moment on another thread.
TEST(ActionFrameworkTest, TheSendsCompletionMovesOnlyAnExecutingActionToSent) {
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{kelo::ACTION_EXECUTING, kelo::ACTION_SENT},   {kelo::ACTION_CREATED, kelo::ACTION_CREATED},
                 {kelo::ACTION_SUSPENDED, kelo::ACTION_SUSPENDED}, {kelo::ACTION_DISCONNECTED, kelo::ACTION_DISCONNECTED},
                 {kelo::ACTION_SUCCEEDED, kelo::ACTION_SUCCEEDED}, {kelo::ACTION_FAILED, kelo::ACTION_FAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        InterfaceSmartPtr<ProbeAction> probe = makeProbe();
        probe->setState(c.before);
        probe->sendCompleted(0);
        EXPECT_EQ(c.after, probe->getState());
    }
    for (int round = 0; round < 200; ++round) {
        InterfaceSmartPtr<ProbeAction> probe = makeProbe();
        probe->execute();
        std::thread completion([&probe] { probe->sendCompleted(0); });
        probe->completeWith(kelo::ACTION_SUCCEEDED, true);
        completion.join();
        ASSERT_EQ(kelo::ACTION_SUCCEEDED, probe->getState()) << "round " << round;
    }
}

// completeWith: the state first, then preComplete before the waiter wakes,
// then postComplete after.
TEST(ActionFrameworkTest, CompletionOrder) {
    InterfaceSmartPtr<ProbeAction> probe = makeProbe();
    probe->completeWith(kelo::ACTION_SUCCEEDED, true);
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, probe->getState());
    EXPECT_EQ((std::vector<std::string>{"pre:waiting", "post:woken"}), probe->steps);
}

// An action that makes its wait handle on demand: a waiter that comes
// before the completion gets a handle the completion wakes; one that comes
// after it has nothing to wait for, and a handle asked for then is set.
TEST(ActionFrameworkTest, WaitHandleOnDemandBeforeAndAfterTheCompletion) {
    InterfaceSmartPtr<ProbeAction> early;
    *&early = new ProbeAction();
    early->makeWaitHandleOnDemand();
    early->recordSteps = false;
    InterfaceSmartPtr<kelo::IWaitHandle> waited = early->handleToWaitOn();
    ASSERT_TRUE(waited);
    EXPECT_FALSE(actionFrameworkTestSignalled(early.get()));
    std::thread completer([&] { early->completeWith(kelo::ACTION_SUCCEEDED, true); });
    waited->wait(60);
    completer.join();
    EXPECT_EQ(waited.get(), early->handleToWaitOn().get()) << "the one handle, kept";

    InterfaceSmartPtr<ProbeAction> late;
    *&late = new ProbeAction();
    late->makeWaitHandleOnDemand();
    late->recordSteps = false;
    late->completeWith(kelo::ACTION_FAILED, true);
    EXPECT_FALSE(late->handleToWaitOn());
    EXPECT_TRUE(actionFrameworkTestSignalled(late.get()));
}

// A lost channel marks an unfinished action disconnected, and the
// reconnection sends it again; a finished one (its submitter may not have
// cancelled it yet) keeps its state and is never sent again.
TEST(ActionFrameworkTest, LostAndRegainedConnection) {
    for (int32_t finished : {kelo::ACTION_SUCCEEDED, kelo::ACTION_FAILED}) {
        SCOPED_TRACE(finished);
        InterfaceSmartPtr<ProbeAction> probe = makeProbe();
        probe->execute();
        probe->completeWith(finished, true);
        probe->disconnectSensed();
        EXPECT_EQ(finished, probe->getState());
        probe->reconnectSuccessful(nullptr, nullptr);
        EXPECT_EQ(1, probe->executed.load());
    }
    InterfaceSmartPtr<ProbeAction> pending = makeProbe();
    pending->execute();
    pending->sendCompleted(0);
    pending->reconnectSuccessful(nullptr, nullptr);
    EXPECT_EQ(1, pending->executed.load()) << "only a disconnected action is sent again";
    pending->disconnectSensed();
    EXPECT_EQ(kelo::ACTION_DISCONNECTED, pending->getState());
    pending->reconnectSuccessful(nullptr, nullptr);
    EXPECT_EQ(2, pending->executed.load());
    EXPECT_EQ(kelo::ACTION_EXECUTING, pending->getState());

    InterfaceSmartPtr<ProbeAction> failFast = makeProbe();
    failFast->setShouldFailOnAnyError(true);
    failFast->execute();
    failFast->disconnectSensed();
    EXPECT_EQ(kelo::ACTION_FAILED, failFast->getState());
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, lastExceptionOf(failFast.get()).code);
}

// throwLastException without a stored failure raises 0x86004E36 (message
// 20022 with the action's name) and logs its exception line.
TEST(ActionFrameworkTest, ThrowLastExceptionWithoutAFailure) {
    LogCollector errors("api.base.actions.ProbeAction", log4cxx::Level::getError());
    InterfaceSmartPtr<ProbeAction> probe = makeProbe();
    const ErrorView raised = kelo_test::raisedBy([&] { probe->throwLastException(); });
    EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, raised.code);
    EXPECT_NE(std::string::npos, raised.description.find("ProbeAction")) << raised.description;
    const std::vector<std::string> lines = errors.messagesAt("ERROR");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(testing_util::regexSearch(lines.back(), testing_util::Regex("\\{\\(0x86004e36:1, 6, 20022\\)@\\([^()]+ ?: ?[0-9]+\\)\\}$")))
        << lines.back();

    // A stored failure is raised as it is and stays stored.
    probe->fatalError(kelo::KELO_E_CLIENT_DISCONNECTED, "fallback", "Unit", 7, "x");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, kelo_test::raisedBy([&] { probe->throwLastException(); }).code);
}

// fatalError leaves empty params out, so later ones move up; a code without
// catalogue text is logged at WARN and its fallback text is used.
TEST(ActionFrameworkTest, FatalErrorTexts) {
    InterfaceSmartPtr<ProbeAction> moved = makeProbe();
    moved->fatalError(kelo::KELO_E_CLIENT_DISCONNECTED, "fallback", "Unit", 7, "", "second");
    EXPECT_EQ(kelo::ACTION_FAILED, moved->getState());
    EXPECT_TRUE(actionFrameworkTestSignalled(moved.get()));
    EXPECT_EQ("Client disconnected from system: second", lastExceptionOf(moved.get()).description);

    LogCollector warnings("api.base.actions.ProbeAction", log4cxx::Level::getWarn());
    InterfaceSmartPtr<ProbeAction> unknown = makeProbe();
    const int32_t code = static_cast<int32_t>(0x86004FFF);
    unknown->fatalError(code, "the built-in text", "SomeUnit", 42, "a");
    const ErrorView failure = lastExceptionOf(unknown.get());
    EXPECT_EQ(code, failure.code);
    EXPECT_EQ("the built-in text", failure.description);
    EXPECT_EQ((std::vector<std::string>{"Couldn't resolve I18N error description for [HR:-2046799873, CODE:20479]. "
                                        "Substituting harcoded error string. - {SomeUnit:42}"}),
              warnings.messagesAt("WARN"));
}

// The interfaces an action answers, by their ids.
TEST(ActionFrameworkTest, QueryInterface) {
    InterfaceSmartPtr<ProbeAction> probe = makeProbe();
    kelo::IAction* action = nullptr;
    ASSERT_EQ(0, probe->QueryInterface("6F6BBEAD-4E80-4b20-9197-22F5A0E4C727", reinterpret_cast<void**>(&action)));
    EXPECT_EQ(static_cast<kelo::IAction*>(probe.get()), action);
    action->Release();
    kelo::IReconnectSync* sync = nullptr;
    ASSERT_EQ(0, probe->QueryInterface("CB6E7B01-FA80-433f-9BA0-CC9337BF397A", reinterpret_cast<void**>(&sync)));
    EXPECT_EQ(static_cast<kelo::IReconnectSync*>(probe.get()), sync);
    sync->Release();
    kelo::IObjectUnknown* unknown = nullptr;
    ASSERT_EQ(0, probe->QueryInterface(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&unknown)));
    ASSERT_NE(nullptr, unknown);
    unknown->Release();
    void* out = &out;
    EXPECT_EQ(static_cast<int32_t>(0x86004E39), probe->QueryInterface("00000000-0000-0000-0000-000000000000", &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ("Interface not supported - 00000000-0000-0000-0000-000000000000",
              kelo_test::takeLastException().description);
}

// The API count's end gives back the typed sender's and the receiving
// side's references: the action lives on while the messaging layer holds
// one of its own (a send in flight), and goes when that is given back.
TEST(ActionFrameworkTest, DeletedOnceBothCountsLetGo) {
    std::atomic<bool> deleted{false};
    ProbeAction* probe = new ProbeAction("", &deleted);
    tranzo::CallCompletion* inFlight = static_cast<IVorAPI2ORKSessionClient*>(probe)->reference();
    probe->Release();
    EXPECT_FALSE(deleted.load());
    inFlight->release();
    EXPECT_TRUE(deleted.load());
}

}  // namespace
