#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/actions/CreateConnection.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/connections/PhysicalConnection.h"

#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

namespace {

using kelo::BaseConnection;
using kelo::IAction;
using kelo::IPhysicalConnection;
using kelo::InterfaceSmartPtr;
using kelo::PhysicalConnection;

// A logical connection for the application, as keloConnect makes one.
InterfaceSmartPtr<kelo::IObjectUnknown> newConnection(const std::string& application, BaseConnection*& object) {
    // Owns the reference that is returned. The pointer given back through object is borrowed from
    // it, so the caller has to keep the returned value for as long as it uses object.
    InterfaceSmartPtr<kelo::IObjectUnknown> made;
    EXPECT_EQ(0, kelo::CreateInstance<BaseConnection>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&made)));
    object = dynamic_cast<BaseConnection*>(made.get());
    object->initialize(kelo::ApiManagers::process(), "", application, nullptr);
    return made;
}

// Two connects for one application from one process: one channel to the
// director and one to the session manager carry both.
TEST(ConnectionManagerTest, ConnectsOfOneProcessShareOneChannelPerPeer) {
    testing_util::TempDir stack;
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "alice", "alice-pw"));
    kelo_test::CredentialCallback alice("alice", "alice-pw");
    kelo_test::StandIn manager("manager");
    // The director is given the manager's address to hand out, so the manager must exist first.
    kelo_test::StandIn director("director", manager.address(), 0, {{"KELO_HOME", stack.path()}});
    kelo_test::ApiConfiguration configuration(
        {{"APIDEBUG_BYPASS_RUD", "yes"}, {"LUM_HOST", "127.0.0.1"}, {"LUM_PORT", std::to_string(director.port())}});

    kelo::IObjectUnknown* connections[2] = {nullptr, nullptr};
    for (kelo::IObjectUnknown*& connection : connections)
        ASSERT_EQ(0, keloConnect("app1", nullptr, &alice, nullptr, &connection));

    const std::vector<std::string> asked = director.linesStartingWith("connect ");
    const std::vector<std::string> registered = manager.linesStartingWith("connect ");
    // These two must stop the test on failure, because the loop below indexes both vectors with 0
    // and 1.
    ASSERT_EQ(2u, asked.size());
    ASSERT_EQ(2u, registered.size());
    // Each peer writes an "accepted" line per channel, so two connects over one channel give two
    // "connect " lines but one "accepted".
    EXPECT_EQ(1u, director.linesStartingWith("accepted").size());
    EXPECT_EQ(1u, manager.linesStartingWith("accepted").size());
    for (size_t i = 0; i < 2; ++i) {
        BaseConnection* connection = dynamic_cast<BaseConnection*>(connections[i]);
        ASSERT_NE(nullptr, connection);
        // The director saw alice's token; the connection keeps what it answered.
        EXPECT_NE(std::string::npos, asked[i].find(" app1 alice id=" + connection->getConnectionId() + " channel=1"))
            << asked[i];
        EXPECT_EQ("connect " + connection->getConnectionId() + " app1 profile=11 channel=1", registered[i]);
        EXPECT_EQ(manager.address(), connection->getManagerUrl());
        EXPECT_EQ("alice", connection->getSubmissionUser());
        EXPECT_TRUE(connection->getIsConnected());
        EXPECT_TRUE(connection->getIsValid());
        EXPECT_EQ(36u, connection->getStubName().size());
    }
    // Sharing a channel does not merge the connections: each has its own id.
    EXPECT_NE(dynamic_cast<BaseConnection*>(connections[0])->getConnectionId(),
              dynamic_cast<BaseConnection*>(connections[1])->getConnectionId());
    EXPECT_EQ(1, kelo_test::establishedConnectionsTo(director.port()));
    EXPECT_EQ(1, kelo_test::establishedConnectionsTo(manager.port()));
    for (kelo::IObjectUnknown* connection : connections) connection->Release();
}

TEST(ConnectionManagerTest, ASecondConnectWaitsForTheFirstAndUsesItsConnection) {
    kelo_test::StandIn director("director", "127.0.0.1:1");
    kelo_test::OwnManager manager;
    // Collects from the lowest level on, because the lines for entering a method, counted below,
    // are looked up at level ALL.
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getAll());
    // Held, the director takes the connection but cannot answer the handshake.
    ASSERT_EQ(0, ::kill(director.pid(), SIGSTOP));
    auto connect = [&] {
        return manager->getAConnection(director.address(), PhysicalConnection::PEER_DIRECTOR, true);
    };
    std::future<InterfaceSmartPtr<IPhysicalConnection>> first = std::async(std::launch::async, connect);
    // Only when the first attempt is under way is the second thread started; otherwise either one
    // could be the one that connects.
    ASSERT_TRUE(log.waitFor("DEBUG", "attempting connection to " + director.address()));
    std::future<InterfaceSmartPtr<IPhysicalConnection>> second = std::async(std::launch::async, connect);
    // Waits until both threads have entered getAConnection. If the director went on earlier, the
    // second call could come after the first had finished and would find a ready connection
    // without having waited.
    ASSERT_TRUE(testing_util::eventually([&] {
        size_t entered = 0;
        for (const std::string& line : log.messagesAt("ALL"))
            if (line.rfind("ConnectionManager::getAConnection(", 0) == 0 && line.find("[Entered]") != std::string::npos)
                ++entered;
        return entered == 2;
    }));
    ASSERT_EQ(0, ::kill(director.pid(), SIGCONT));
    InterfaceSmartPtr<IPhysicalConnection> made = first.get();
    InterfaceSmartPtr<IPhysicalConnection> shared = second.get();
    // The same object, not just a connection to the same address.
    EXPECT_EQ(made.get(), shared.get());
    size_t attempts = 0;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("attempting connection to") != std::string::npos) ++attempts;
    EXPECT_EQ(1u, attempts);
    // The line comes from another process and may arrive a little later, so it is waited for.
    EXPECT_TRUE(testing_util::eventually([&] { return director.linesStartingWith("accepted").size() == 1; }));
}

// Answers reach the pending action of their context; once the action was
// cancelled, the same answer is dropped.
TEST(ConnectionManagerTest, AnAnswerForAContextNoLongerPendingIsDropped) {
    kelo_test::StandIn silent("silent-manager");
    kelo_test::OwnManager manager;
    InterfaceSmartPtr<IPhysicalConnection> connection =
        manager->getAConnection(silent.address(), PhysicalConnection::PEER_SESSION_MANAGER, true);
    ACE_Message_Block profile(size_t(1));
    ACE_Message_Block token(size_t(0));
    // Creates an action under the given context id and submits it. QueryInterface gives the smart
    // pointer its own reference, after which the one from new is released. The raw pointer
    // returned stays valid while the caller holds action.
    auto submitCreate = [&](const std::string& id, InterfaceSmartPtr<IAction>& action) {
        kelo::CreateConnection* made = new kelo::CreateConnection(id, connection.get(), "app1", &profile, &token);
        made->QueryInterface(kelo::IID_IAction, reinterpret_cast<void**>(&action));
        made->Release();
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = manager->submit(action.get(), true);
        return dynamic_cast<kelo::CreateConnection*>(action.get());
    };
    // Passes an answer straight to the router, in place of the session manager, which stays silent
    // in this test. That lets the test choose the moment: after the cancel for c1, while still
    // pending for c2.
    auto answer = [&](const std::string& id, const char* name) {
        manager->managerAnswerRouter().connectionEstablished(
            corvCDRMarshal::Owned<ACE_CString>(new ACE_CString(id.c_str())), ACE_CString(name));
    };

    InterfaceSmartPtr<IAction> cancelled;
    kelo::CreateConnection* first = submitCreate("c1", cancelled);
    EXPECT_EQ(std::vector<std::string>{"c1"}, manager->pendingContexts());
    // Cancelling takes the context off the pending list, so the answer for c1 that follows finds
    // no action to complete.
    manager->cancel(cancelled.get());
    EXPECT_TRUE(manager->pendingContexts().empty());
    answer("c1", "n1");
    EXPECT_NE(kelo::ACTION_SUCCEEDED, cancelled->getState());
    EXPECT_FALSE(first->getIsConnected());

    InterfaceSmartPtr<IAction> pending;
    // The same steps without the cancel, to show that it was the cancel that made the first answer
    // go unused.
    kelo::CreateConnection* second = submitCreate("c2", pending);
    answer("c2", "n2");
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, pending->getState());
    EXPECT_TRUE(second->getIsConnected());
    EXPECT_EQ("n2", second->getInterfaceId());
    // Both requests did reach the peer, so c1 had been sent although it was cancelled.
    EXPECT_TRUE(testing_util::eventually([&] { return silent.linesStartingWith("connect c").size() == 2; }));
    manager->cancel(pending.get());
}

// A binding step whose peer does not answer within the call time-out.
TEST(ConnectionManagerTest, ABindingStepThatTimesOutFailsAndLeavesNothingPending) {
    // Each case silences one peer. With a silent director the first step runs out of time; with a
    // silent manager the director answers and the second step does.
    const struct {
        const char* directorRole;
        const char* managerRole;
        const char* step;
    } cases[] = {{"silent-director", "manager", "ConnectToLUM"}, {"director", "silent-manager", "ConnectToORK"}};
    for (const auto& c : cases) {
        kelo_test::StandIn manager(c.managerRole);
        // A director that answers needs the manager's address to pass on; a silent one is created
        // without it.
        std::unique_ptr<kelo_test::StandIn> director(std::string(c.directorRole) == "director"
                                                         ? new kelo_test::StandIn(c.directorRole, manager.address())
                                                         : new kelo_test::StandIn(c.directorRole));
        kelo_test::ApiConfiguration configuration({{"APIDEBUG_BYPASS_RUD", "yes"},
                                                   {"LUM_HOST", "127.0.0.1"},
                                                   {"LUM_PORT", std::to_string(director->port())},
                                                   {"API_CALL_TIMEOUT", "1"}});
        kelo_test::OwnManager own;
        BaseConnection* connection = nullptr;
        // Keeps the connection alive while the raw pointer is used below.
        InterfaceSmartPtr<kelo::IObjectUnknown> held = newConnection("app1", connection);
        testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getError());
        // The error is raised to the caller, and the checks after it look at what has to be tidied
        // up: no context still pending and the logical connection closed.
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] { own->refreshLogicalConnection(connection); });
        EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, raised.code) << c.step;
        EXPECT_EQ(std::string("The wait ran out of time: ") + c.step, raised.description);
        EXPECT_TRUE(log.contains("ERROR", raised.description + " {(0x86004e7c:1, 6, 20092)@(ConnectionManager : "));
        EXPECT_TRUE(own->pendingContexts().empty()) << c.step;
        EXPECT_TRUE(connection->getIsClosed());
    }
}

// Without the director the session manager's address and a profile of the
// debug file's content and one zero byte are used.
TEST(ConnectionManagerTest, BypassingTheDirectorConnectsOnlyToTheSessionManager) {
    testing_util::TempDir dir;
    const std::string longLine(250, 'x');
    testing_util::writeFile(dir.file("profile.xml"), "<profile>\n" + longLine + "\n</profile>");
    // The expected sizes count the zero byte at the end. A missing file gives 0 + 1 = 1. The other
    // has 10 bytes for the opening tag and its newline, 251 for the long line and its newline, 10
    // for the closing tag and 1 for the zero byte, 272 in all.
    const struct {
        std::string profileFile;
        size_t profileBytes;
    } cases[] = {{dir.file("missing.xml"), 1}, {dir.file("profile.xml"), 10 + 251 + 10 + 1}};
    // LUM_PORT points here, so any attempt to reach the director would be counted, and the count
    // is checked after both cases.
    kelo_test::SilentListener director;
    for (const auto& c : cases) {
        kelo_test::StandIn manager("manager");
        kelo_test::ApiConfiguration configuration({{"APIDEBUG_BYPASS_LUM", "true"},
                                                   {"APIDEBUG_BYPASS_RUD", "yes"},
                                                   {"LUM_HOST", "127.0.0.1"},
                                                   {"LUM_PORT", std::to_string(director.port())},
                                                   {"ORK_HOST", "127.0.0.1"},
                                                   {"ORK_PORT", std::to_string(manager.port())},
                                                   {"APIDEBUG_FAKE_APP_PROFILE", c.profileFile}});
        kelo_test::OwnManager own;
        BaseConnection* connection = nullptr;
        InterfaceSmartPtr<kelo::IObjectUnknown> held = newConnection("app1", connection);
        EXPECT_EQ(0, kelo_test::raisedBy([&] { own->refreshLogicalConnection(connection); }).code);
        // No director has given out an id here, yet the connection has one of 36 characters.
        EXPECT_EQ(36u, connection->getConnectionId().size());
        EXPECT_EQ("", connection->getSubmissionUser());
        // Comparing whole vectors also requires that there was exactly one connect.
        EXPECT_EQ(std::vector<std::string>{"connect " + connection->getConnectionId() + " app1 profile=" +
                                           std::to_string(c.profileBytes) + " channel=1"},
                  manager.linesStartingWith("connect "));
    }
    EXPECT_EQ(0, director.accepted());
}

TEST(ConnectionManagerTest, LifecycleAndInterfaces) {
    kelo_test::OwnManager manager;
    // The manager of the fixture is already initialised, so a second call is refused. Taking the
    // exception afterwards also keeps it out of the later checks.
    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, manager->initializeComponent(0));
    EXPECT_EQ("ConnectionManager.Already Init", kelo_test::takeLastException().description);
    for (const char* iid : {kelo::IID_IObjectUnknown, kelo::IID_IActionHandler, kelo::IID_IApiComponent,
                            kelo::IID_IReconnectHost, kelo::IID_IReconnectSync}) {
        void* out = nullptr;
        EXPECT_EQ(0, manager->QueryInterface(iid, &out)) << iid;
        // A successful QueryInterface adds a reference, which is given back here so that the count
        // is unchanged after the loop.
        if (out) manager->Release();
    }
    void* out = nullptr;
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, manager->QueryInterface(kelo::IID_IPhysicalConnection, &out));
    kelo_test::takeLastException();

    EXPECT_EQ(0, manager->shutdownComponent());
    // Runs after the shutdown above. Each call must be refused with a message that names it; the
    // null and empty arguments don't matter, as the refusal is expected before they are used.
    const struct {
        const char* caller;
        std::function<void()> work;
    } refused[] = {
        {"ConnectionManager::getAConnection",
         [&] { manager->getAConnection("127.0.0.1:1", PhysicalConnection::PEER_DIRECTOR, true); }},
        {"ConnectionManager::getARouter", [&] { manager->getARouter("", "", ""); }},
        {"ConnectionManager::registerForReconnect", [&] { manager->registerForReconnect(nullptr); }},
    };
    for (const auto& r : refused) {
        kelo_test::ErrorView raised = kelo_test::raisedBy(r.work);
        EXPECT_EQ(kelo::KELO_E_SHUT_DOWN, raised.code) << r.caller;
        EXPECT_EQ(std::string("The connection manager is shut down; ") + r.caller + " is refused.", raised.description);
    }
    // getAction answers differently from the three above: after the shutdown it reports that the
    // manager is not initialised.
    EXPECT_EQ(kelo::KELO_E_NOT_INITIALIZED, kelo_test::raisedBy([&] { manager->getAction("x"); }).code);
}

}  // namespace
