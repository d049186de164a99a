// The lifecycle machine of a session-manager handle as one table: for each
// state and event (timer expiries included), the next state, the calls the
// resource link makes to the orchestration layer, in order, the answers a
// client connect held before the event gets, and the result.
#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/tests/orks/HandleFixture.h"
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
#include "resource/ResourceErrors.h"

#include <functional>
#include <memory>

namespace {

using namespace lum_test;
typedef std::vector<std::string> Texts;
typedef std::function<int32_t(Ork&, Ref<ISdkConnectionContext>)> Event;

// The events; the context is a new client connect, given where the event is one.
int32_t registerConsumer(Ork& ork, Ref<ISdkConnectionContext>) { return ork.registerConsumer(); }
int32_t connect(Ork& ork, Ref<ISdkConnectionContext> context) { return ork.request(context); }
int32_t expire(Ork& ork, Ref<ISdkConnectionContext>) { return ork.stateTimeOut(ork.getState()); }
int32_t grant(Ork& ork, Ref<ISdkConnectionContext>) {
    Ref<IXrmRes> slot = makeSlot("h2", "grant", ork.getName().c_str());
    return ork.allocate(slot);
}
int32_t nullGrant(Ork& ork, Ref<ISdkConnectionContext>) {
    Ref<IXrmRes> none;
    return ork.allocate(none);
}
int32_t provision(Ork& ork, Ref<ISdkConnectionContext>) { return ork.provision(); }
int32_t registration(Ork& ork, Ref<ISdkConnectionContext>) {
    VorStringVector attributes;
    attributes.push_back("4711");
    return ork.run(nullptr, "h1:5000", 1, attributes);
}
int32_t profileAccepted(Ork& ork, Ref<ISdkConnectionContext>) { return ork.profileAccepted(); }
int32_t managerLost(Ork& ork, Ref<ISdkConnectionContext>) { return ork.restart(); }
int32_t stateRelease(Ork& ork, Ref<ISdkConnectionContext>) { return ork._release(); }
int32_t applicationReleased(Ork& ork, Ref<ISdkConnectionContext>) { return ork.release(); }
int32_t unregistered(Ork& ork, Ref<ISdkConnectionContext>) { return ork.unregister(); }
int32_t reclaimKeepingManager(Ork& ork, Ref<ISdkConnectionContext>) { return ork.realloc(true, true, -1); }
int32_t reclaimEndingManager(Ork& ork, Ref<ISdkConnectionContext>) { return ork.realloc(true, false, -1); }
int32_t shutdownApp(Ork& ork, Ref<ISdkConnectionContext>) {
    bool forwarded = false;
    return ork.shutdownApp("admin", appNameOf(ork).c_str(), forwarded);
}
int32_t disableApp(Ork& ork, Ref<ISdkConnectionContext>) {
    bool forwarded = false;
    return ork.disableApp("admin", appNameOf(ork).c_str(), forwarded);
}
int32_t shutdownAppNotSent(Ork& ork, Ref<ISdkConnectionContext> context) {
    dynamic_cast<RecordingConnection*>(ork.getConnection().get())->failWith("shutdownApp", lum::ORK_PING_FAILED);
    return shutdownApp(ork, context);
}

struct Row {
    const char* name;
    OrkState* state;
    HandleSetup setup;
    Event event;
    const char* script;  // a line of the fake's script before the event, or ""
    const char* next;
    Texts calls;
    Texts held;   // answers to the connect held before the event
    Texts fresh;  // answers to the connect the event brings
    int32_t result;
    // Further checks, or null.
    std::function<void(Ork&, RecordingConnectionFactory&)> check;
};

HandleSetup flags(const char* letters) {
    HandleSetup setup;
    setup.flags = letters;
    return setup;
}

class OrkStateTableTest : public HandleTest {};

TEST_F(OrkStateTableTest, EveryStateAndEvent) {
    OrkState* CNR = OrkStateConsumerNotRegistered::instance();
    OrkState* RNR = OrkStateResourceNotRequested::instance();
    OrkState* RR = OrkStateResourceRequested::instance();
    OrkState* RA = OrkStateResourceAllocated::instance();
    OrkState* ST = OrkStateStarting::instance();
    OrkState* PG = OrkStatePinging::instance();
    OrkState* CA = OrkStateCreatingApp::instance();
    OrkState* RU = OrkStateRunning::instance();
    OrkState* SHD = OrkStateShuttingDown::instance();
    const HandleSetup none;
    const Texts nothing;
    const Texts timedOut = {"error 25034"};
    const Texts released = {"error 25038"};
    const Texts answered = {"url h1:5000"};
    const Texts stopAndRequestAgain = {"rud_signalcontainer 7", "rud_release h1:1 1", "rud_realloc 1"};
    const int32_t TIMED_OUT = lum::STATE_TIMED_OUT;
    const auto heldTwo = [](Ork& ork, RecordingConnectionFactory&) { EXPECT_EQ(2u, ork.pendingConnectCount()); };
    const auto requests = [](Texts expected) {
        return [expected](Ork& ork, RecordingConnectionFactory&) {
            EXPECT_EQ(expected, dynamic_cast<RecordingConnection*>(ork.getConnection().get())->requests());
        };
    };
    // The one request the link sent, with the handle's application name last.
    const auto requestsSent = [](std::string request) {
        return [request](Ork& ork, RecordingConnectionFactory&) {
            EXPECT_EQ(Texts{request + appNameOf(ork)},
                      dynamic_cast<RecordingConnection*>(ork.getConnection().get())->requests());
        };
    };

    const std::vector<Row> rows = {
        {"CNR registerConsumer", CNR, none, registerConsumer, "", "Resource Not Requested", {"rud_register2"}, nothing,
         nothing, 0, [](Ork& ork, RecordingConnectionFactory&) { EXPECT_TRUE(ork.isConsumerWanted()); }},
        {"CNR registerConsumer refused", CNR, none, registerConsumer, "answer rud_register2 -1 19",
         "Consumer Not Registered", {"rud_register2"}, nothing, nothing, resmngr::RES_REGISTER_REFUSED,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_FALSE(ork.isConsumerWanted()); }},
        {"CNR client connect", CNR, none, connect, "", "Resource Requested", {"rud_register2", "rud_alloc"}, nothing,
         nothing, 0, heldTwo},
        {"CNR grant", CNR, none, grant, "", "Consumer Not Registered", nothing, nothing, nothing, 0, nullptr},

        {"RNR registerConsumer", RNR, flags("p"), registerConsumer, "", "Resource Not Requested", nothing, nothing,
         nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) {
             EXPECT_GE(ork.getTimerId(), 0);
             EXPECT_EQ(1u, ork.getStateEntry()) << "the timer keeps running";
         }},
        {"RNR client connect", RNR, none, connect, "", "Resource Requested", {"rud_alloc"}, nothing, nothing, 0,
         heldTwo},
        {"RNR slot request refused", RNR, none, connect, "answer rud_alloc -1 19", "Resource Not Requested",
         {"rud_alloc"}, {"error 33004"}, {"error 33004"}, resmngr::RES_ALLOC_FAILED,
         [](Ork& ork, RecordingConnectionFactory&) {
             EXPECT_EQ(2u, ork.getStateEntry()) << "entered again";
             EXPECT_EQ(0u, ork.pendingConnectCount());
         }},
        {"RNR release, consumer not wanted", RNR, flags("u"), stateRelease, "", "Consumer Not Registered",
         {"rud_unregister"}, nothing, nothing, 0, nullptr},
        {"RNR release, consumer wanted", RNR, none, stateRelease, "", "Resource Not Requested", nothing, nothing,
         nothing, 0, nullptr},
        {"RNR timer, pre-start", RNR, flags("p"), expire, "", "Resource Requested", {"rud_alloc"}, timedOut, nothing,
         TIMED_OUT, nullptr},
        {"RNR timer, save workload", RNR, flags("w"), expire, "", "Resource Requested", {"rud_alloc"}, timedOut,
         nothing, TIMED_OUT, nullptr},
        {"RNR timer, consumer not wanted", RNR, flags("u"), expire, "", "Consumer Not Registered", {"rud_unregister"},
         timedOut, nothing, TIMED_OUT, nullptr},
        {"RNR shutdownApp (default)", RNR, none, shutdownApp, "", "Consumer Not Registered", {"rud_unregister"},
         released, nothing, 0, [](Ork& ork, RecordingConnectionFactory&) {
             EXPECT_FALSE(ork.isConsumerWanted());
             EXPECT_FALSE(ork.isPreStart());
             EXPECT_FALSE(ork.isWorkloadPending());
         }},
        {"RNR grant", RNR, none, grant, "", "Resource Not Requested", {"rud_release h2:1 1"}, nothing, nothing, 0,
         nullptr},
        {"RNR registration ignored", RNR, none, registration, "", "Resource Not Requested", nothing, nothing, nothing,
         0, [](Ork& ork, RecordingConnectionFactory&) { EXPECT_FALSE(ork.getConnection()); }},

        {"RR grant", RR, none, grant, "", "Resource Allocated", nothing, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) {
             EXPECT_EQ(ACE_CString("h2"), ork.getResource()->getName());
             EXPECT_TRUE(ork.isResourceReusable());
         }},
        {"RR null grant", RR, none, nullGrant, "", "Resource Requested", nothing, nothing, nothing, 0, nullptr},
        {"RR release", RR, none, stateRelease, "", "Resource Not Requested", nothing, nothing, nothing, 0, nullptr},
        {"RR release, consumer not wanted", RR, flags("u"), stateRelease, "", "Consumer Not Registered",
         {"rud_unregister"}, nothing, nothing, 0, nullptr},
        {"RR timer", RR, none, expire, "", "Resource Not Requested", nothing, timedOut, nothing, TIMED_OUT, nullptr},
        {"RR client connect", RR, none, connect, "", "Resource Requested", nothing, nothing, nothing, 0, heldTwo},
        {"RR profileAccepted ignored", RR, none, profileAccepted, "", "Resource Requested", nothing, nothing, nothing,
         0, nullptr},

        {"RA provision", RA, none, provision, "", "Starting", {"rud_startcontainer h1"}, nothing, nothing, 0,
         nullptr},
        {"RA container refused", RA, none, provision, "answer rud_startcontainer -1 19", "Resource Not Requested",
         {"rud_startcontainer h1", "rud_release h1:1 1"}, {"error 33007"}, nothing,
         resmngr::RES_CONTAINER_NOT_STARTED,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_FALSE(ork.getResource()); }},
        {"RA release", RA, none, stateRelease, "", "Resource Not Requested", {"rud_release h1:1 1"}, nothing, nothing,
         0, nullptr},
        {"RA timer", RA, none, expire, "", "Resource Not Requested", {"rud_release h1:1 1"}, timedOut, nothing,
         TIMED_OUT, nullptr},
        {"RA client connect", RA, none, connect, "", "Resource Allocated", nothing, nothing, nothing, 0, heldTwo},
        {"RA registration ignored", RA, none, registration, "", "Resource Allocated", nothing, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_FALSE(ork.getConnection()); }},
        {"RA manager lost ignored", RA, none, managerLost, "", "Resource Allocated", nothing, nothing, nothing, 0,
         nullptr},

        {"ST registration", ST, none, registration, "", "Creating Application", nothing, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory& connections) {
             EXPECT_EQ(connections.last().get(), ork.getConnection().get());
         }},
        {"ST release", ST, none, stateRelease, "", "Resource Not Requested",
         {"rud_signalcontainer 7", "rud_release h1:1 1"}, nothing, nothing, 0, nullptr},
        {"ST release, consumer not wanted", ST, flags("u"), stateRelease, "", "Consumer Not Registered",
         {"rud_signalcontainer 7", "rud_release h1:1 1", "rud_unregister"}, nothing, nothing, 0, nullptr},
        {"ST manager lost", ST, none, managerLost, "", "Resource Requested", stopAndRequestAgain, nothing, nothing, 0,
         nullptr},
        {"ST timer", ST, none, expire, "", "Resource Requested", stopAndRequestAgain, timedOut, nothing, TIMED_OUT,
         nullptr},
        {"ST client connect", ST, none, connect, "", "Starting", nothing, nothing, nothing, 0, heldTwo},
        {"ST provision ignored", ST, none, provision, "", "Starting", nothing, nothing, nothing, 0, nullptr},
        {"ST unregister ignored", ST, none, unregistered, "", "Starting", nothing, nothing, nothing, 0, nullptr},

        {"PG timer", PG, none, expire, "", "Resource Requested", stopAndRequestAgain, timedOut, nothing, TIMED_OUT,
         requests({"disconnect"})},
        {"PG timer without a link", PG, flags("n"), expire, "", "Resource Requested", stopAndRequestAgain, timedOut,
         nothing, TIMED_OUT, nullptr},
        {"PG registration", PG, none, registration, "", "Creating Application", nothing, nothing, nothing, 0,
         nullptr},
        {"PG manager lost", PG, none, managerLost, "", "Resource Requested", stopAndRequestAgain, nothing, nothing, 0,
         nullptr},

        {"CA profile accepted", CA, none, profileAccepted, "", "Running", nothing, answered, nothing, 0, nullptr},
        {"CA client connect waits", CA, none, connect, "", "Creating Application", nothing, nothing, nothing, 0,
         heldTwo},
        {"CA timer: same slot", CA, none, expire, "", "Starting", {"rud_signalcontainer 7", "rud_startcontainer h1"},
         timedOut, nothing, TIMED_OUT, nullptr},
        {"CA reclaim keeping the manager", CA, none, reclaimKeepingManager, "", "Resource Requested",
         stopAndRequestAgain, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_TRUE(ork.isWorkloadPending()); }},
        {"CA shutdownApp", CA, none, shutdownApp, "", "Shutting down", nothing, released, nothing, 0,
         requestsSent("shutdownApp:admin:")},

        {"RU client connect", RU, none, connect, "", "Running", nothing, nothing, answered, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_EQ(1u, ork.pendingConnectCount()); }},
        {"RU manager lost, slot reusable", RU, flags("r"), managerLost, "", "Starting",
         {"rud_signalcontainer 7", "rud_startcontainer h1"}, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_TRUE(ork.isWorkloadPending()); }},
        {"RU manager lost, slot not reusable", RU, none, managerLost, "", "Resource Requested", stopAndRequestAgain,
         nothing, nothing, 0, nullptr},
        {"RU release", RU, none, stateRelease, "", "Shutting down", nothing, nothing, nothing, 0, nullptr},
        {"RU application released", RU, none, applicationReleased, "", "Shutting down", nothing, released, nothing,
         0, nullptr},
        {"RU unregister", RU, none, unregistered, "", "Shutting down", nothing, nothing, nothing, 0, nullptr},
        {"RU reclaim keeping the manager", RU, flags("r"), reclaimKeepingManager, "", "Pinging", nothing, nothing,
         nothing, 0,
         [](Ork& ork, RecordingConnectionFactory& connections) {
             EXPECT_EQ(Texts{"ping"}, connections.last()->requests());
             EXPECT_TRUE(ork.isWorkloadPending());
             EXPECT_FALSE(ork.isResourceReusable());
         }},
        {"RU reclaim ending the manager", RU, none, reclaimEndingManager, "", "Shutting down", nothing, released,
         nothing, 0, requestsSent("shutdownApp:RESMGR_ID:")},
        {"RU shutdownApp", RU, none, shutdownApp, "", "Shutting down", nothing, released, nothing, 0,
         requestsSent("shutdownApp:admin:")},
        {"RU disableApp", RU, none, disableApp, "", "Shutting down", nothing, released, nothing, 0,
         requestsSent("disableApp:admin:")},
        {"RU shutdownApp not sent", RU, none, shutdownAppNotSent, "", "Running", nothing, nothing, nothing,
         lum::ORK_PING_FAILED, [](Ork& ork, RecordingConnectionFactory&) { EXPECT_TRUE(ork.isConsumerWanted()); }},
        {"RU shutdownApp without a link", RU, flags("n"), shutdownApp, "", "Running", nothing, nothing, nothing, 0,
         nullptr},

        {"SHD client connect held", SHD, flags("u"), connect, "", "Shutting down", nothing, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) {
             EXPECT_EQ(2u, ork.pendingConnectCount());
             EXPECT_TRUE(ork.isWorkloadPending());
         }},
        {"SHD release waits", SHD, flags("u"), stateRelease, "", "Shutting down", nothing, nothing, nothing, 0,
         nullptr},
        {"SHD unregister waits", SHD, flags("u"), unregistered, "", "Shutting down", nothing, nothing, nothing, 0,
         nullptr},
        {"SHD manager gone, nobody waiting", SHD, flags("u"), managerLost, "", "Consumer Not Registered",
         {"rud_release h1:1 1", "rud_unregister"}, nothing, nothing, 0, nullptr},
        {"SHD manager gone, a client waiting", SHD, flags("uw"), managerLost, "", "Resource Requested",
         {"rud_release h1:1 1", "rud_unregister", "rud_register2", "rud_alloc"}, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_EQ(1u, ork.pendingConnectCount()); }},
        {"SHD reclaim", SHD, flags("ur"), reclaimKeepingManager, "", "Consumer Not Registered",
         {"rud_release h1:1 1", "rud_unregister"}, nothing, nothing, 0,
         [](Ork& ork, RecordingConnectionFactory&) { EXPECT_FALSE(ork.isResourceReusable()); }},
        {"SHD timer", SHD, flags("u"), expire, "", "Shutting down", {"rud_signalcontainer 7"}, timedOut, nothing,
         TIMED_OUT, [](Ork& ork, RecordingConnectionFactory&) { EXPECT_EQ(-1, ork.getTimerId()); }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<Ork> ork = handleIn(row.state, row.setup);
        Ref<RecordingContext> held(new RecordingContext);
        ASSERT_TRUE(ork->addPendingConnect(Ref<ISdkConnectionContext>(held.get())));
        Ref<RecordingContext> fresh(new RecordingContext);
        if (*row.script) rud.script(row.script);

        const int32_t result = row.event(*ork, Ref<ISdkConnectionContext>(fresh.get()));

        EXPECT_EQ(row.result, result);
        const int32_t lastError = takeLastErrorCode();
        if (row.result < 0) {
            EXPECT_EQ(row.result, lastError);
        }
        EXPECT_STREQ(row.next, ork->getState()->getName());
        EXPECT_EQ(row.calls, linkCallsSince());
        EXPECT_EQ(row.held, held->replies());
        EXPECT_EQ(row.fresh, fresh->replies());
        if (row.check) row.check(*ork, connections);
    }
}

}  // namespace
