// The session-manager registry over a registry read from a profile folder,
// with recording handles: which applications get a manager at start-up,
// the registry's look-ups, and the requests of the registration server and
// the administration service.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/fakerepository/FakeRepository.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumSdkConnectionContext.h"
#include "resource/OrkRUDResManager.h"
#include "testing/ScopedEnv.h"
#include "security/SecurityErrors.h"
#include "platform/guard/GuardChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace lum_test;

class OrkManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }

    void SetUp() override {
        const std::string profiles = folder.file("profiles");
        writeProfile(profiles, "enabled", "PreStarted", "/PreStarted", true);
        writeProfile(profiles, "enabledsaveworkload", "Saving", "/Saving");
        writeProfile(profiles, "enabled", "OnDemand", "/OnDemand");
        writeProfile(profiles, "disabledsaveworkload", "DisabledSaving", "/DisabledSaving", true);
        writeProfile(profiles, "disablednotsaveworkload", "Disabled", "/Disabled");
        mkdir(folder.file("conf").c_str(), 0700);
        for (const char* user : {"alice", "bob", "carol"})
            ASSERT_TRUE(addUser(folder.path(), user, std::string(user) + "-pw", {}));
        // The roles the orchestration layer answers (the fake's script).
        rud.script("roles alice 3:/OnDemand 3:/Disabled");
        rud.script("roles bob 3:/Other");
        rud.script("roles carol 2:/OnDemand");
        ASSERT_EQ(0, tranzo::init(0, nullptr, nullptr, nullptr));
        ASSERT_EQ(0, config.init(profiles.c_str(), ""));
        config.set("LUM_SDK_PORT", testing_util::freeLoopbackPort());
        config.set("LUM_ADMIN_PORT", 0);
        config.set("LUM_ADMIN_THREAD_POOL_SIZE", 0);
        ASSERT_EQ(0, security.init());
        ASSERT_EQ(0, admin.init(&config, &security, manager.get()));
        ASSERT_EQ(0, manager->setManagers(&config, &admin, &security));
    }

    void TearDown() override {
        security.shutDown();
        manager->closeListeners();
        // The process's resource manager keeps the registered applications otherwise.
        RUDResManager::instance()->cleanup();
        tranzo::fini();
    }

    Ref<IApplication> application(const char* name) {
        Ref<IApplication> found;
        config.getApplication(name, found);
        return found;
    }

    testing_util::TempDir folder;
    testing_util::ScopedEnv keloHome{"KELO_HOME", folder.path().c_str()};
    testing_util::FakeRud rud;
    ConfigManager config;
    RecordingAdmin admin;
    KeloSecurityManager security;
    std::unique_ptr<TestOrkManager> manager = std::make_unique<TestOrkManager>();
};

TEST_F(OrkManagerTest, TheRegistryReadsEveryStatusFolder) {
    const ConfigManager::ApplicationMap applications = config.getApplicationMap();
    ASSERT_EQ(5u, applications.size());
    struct Expected {
        const char* name;
        bool enabled, saveWorkload, preStart;
    };
    for (const Expected& e : {Expected{"PreStarted", true, false, true}, Expected{"Saving", true, true, false},
                              Expected{"OnDemand", true, false, false}, Expected{"DisabledSaving", false, true, true},
                              Expected{"Disabled", false, false, false}}) {
        Ref<IApplication> app = application(e.name);
        ASSERT_TRUE(app) << e.name;
        EXPECT_EQ(e.enabled, app->isEnabled()) << e.name;
        EXPECT_EQ(e.saveWorkload, app->isSaveWorkload()) << e.name;
        EXPECT_EQ(e.preStart, app->isPreStartApplication()) << e.name;
        EXPECT_EQ(ACE_CString("/") + e.name, app->consumerId());
    }
    ConfigManager::ApplicationMap enabled;
    config.queryApplications("", {}, "state=enabled", enabled);
    EXPECT_EQ(3u, enabled.size());
    ConfigManager::ApplicationMap disabled;
    config.queryApplications("", {"/Disabled"}, "state=disabled", disabled);
    EXPECT_EQ(1u, disabled.size());
    EXPECT_EQ(1u, disabled.count("Disabled"));
}

// Enabled applications with pre-start or save-workload get their manager
// requested (no client waits); the others wait for their first client.
TEST_F(OrkManagerTest, TheStartUpPassAsksOnlyForPreStartedOrSavingApplications) {
    ASSERT_EQ(0, manager->startUp());
    for (const char* name : {"PreStarted", "Saving"}) {
        Ref<RecordingOrk> handle = manager->handleOf(name);
        ASSERT_TRUE(handle) << name;
        EXPECT_EQ((std::vector<std::string>{"request:null"}), handle->events()) << name;
        EXPECT_EQ(Ref<IOrk>(handle.get()), manager->findOrk(("ork-" + std::string(name)).c_str()));
    }
    for (const char* name : {"OnDemand", "DisabledSaving", "Disabled"}) EXPECT_FALSE(manager->handleOf(name)) << name;
}

TEST_F(OrkManagerTest, ShutDownReleasesOnlyOnceStarted) {
    testing_util::LogCollector log("lum.configManager.Application");
    manager->assignOrk(application("OnDemand"));
    EXPECT_EQ(0, manager->shutDown());
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(0, manager->startUp());
    EXPECT_EQ(0, manager->shutDown());
    EXPECT_EQ(3u, log.messagesAt("DEBUG").size());
    EXPECT_TRUE(log.contains("DEBUG", "ORK(ork-OnDemand) released by app: OnDemand"));
}

// A disabled application refuses the request; the handle is made all the same.
TEST_F(OrkManagerTest, ADisabledApplicationRefusesItsRequest) {
    EXPECT_EQ(lum::APPLICATION_NOT_SERVED, manager->requestOrk(application("Disabled"), Ref<ISdkConnectionContext>()));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ((vor::ArgList{"Disabled", "disabled"}), error->getArguments());
    ASSERT_TRUE(manager->handleOf("Disabled"));
    EXPECT_TRUE(manager->handleOf("Disabled")->events().empty());
}

TEST_F(OrkManagerTest, AHandleIsMadeOnceAndFoundByItsConsumer) {
    Ref<IOrk> first = manager->assignOrk(application("OnDemand"));
    EXPECT_EQ(first, manager->assignOrk(application("OnDemand")));
    EXPECT_EQ(first, manager->findOrk("ork-OnDemand"));
    EXPECT_FALSE(manager->findOrk("ork-unknown"));
    Ref<IOrk> found;
    EXPECT_TRUE(manager->findConsumerOrk("/OnDemand", found));
    EXPECT_EQ(first, found);
    EXPECT_FALSE(manager->findConsumerOrk("/ondemand", found));
}

TEST_F(OrkManagerTest, RegisterConsumersRegistersEveryEnabledApplicationDespiteAFailure) {
    manager->assignOrk(application("PreStarted"));
    manager->handleOf("PreStarted")->failWith("registerConsumer", lum::ORK_ID_UNKNOWN);
    testing_util::LogCollector log("lum.orkManager.LumOrkManager");
    manager->registerConsumers();
    for (const char* name : {"PreStarted", "Saving", "OnDemand"})
        EXPECT_EQ((std::vector<std::string>{"registerConsumer"}), manager->handleOf(name)->events()) << name;
    EXPECT_FALSE(manager->handleOf("Disabled"));
    EXPECT_TRUE(log.contains("WARN", "Code[S25014]"));
    EXPECT_TRUE(log.contains("DEBUG", "Registered consumer /Saving for application Saving"));
    EXPECT_FALSE(log.contains("DEBUG", "Registered consumer /PreStarted"));
}

// What the registration server reports, for a known and an unknown ork id.
TEST_F(OrkManagerTest, RegistrationServerRequestsReachTheHandle) {
    manager->assignOrk(application("OnDemand"));
    Ref<RecordingOrk> handle = manager->handleOf("OnDemand");
    EXPECT_EQ(0, manager->addOrkUrl("ork-OnDemand", "host:1", 2, VorStringVector(), nullptr));
    EXPECT_EQ(0, manager->restartORK("ork-OnDemand"));
    EXPECT_EQ(0, manager->unregisterOrk("ork-OnDemand"));
    EXPECT_EQ((std::vector<std::string>{"run:host:1", "restart", "unregister"}), handle->events());
    EXPECT_EQ((std::vector<std::string>{"orkTimedOut:ork-OnDemand", "orkTimedOut:ork-OnDemand"}), admin.calls());
    // The entry stays after the manager left.
    EXPECT_TRUE(manager->findOrk("ork-OnDemand"));

    EXPECT_EQ(lum::ORK_ID_UNKNOWN, manager->addOrkUrl("nope", "host:1", 2, VorStringVector(), nullptr));
    EXPECT_EQ(lum::ORK_ID_UNKNOWN, takeLastErrorCode());
    EXPECT_EQ(lum::ORK_ID_UNKNOWN, manager->restartORK("nope"));
    EXPECT_EQ(lum::ORK_ID_UNKNOWN, takeLastErrorCode());
    expectRaised(lum::ORK_ID_UNKNOWN, {"nope"}, [&] { manager->unregisterOrk("nope"); });
    EXPECT_EQ(2u, admin.calls().size());
}

// Only a channel name with ">" names an ork id; recovery's "LUM>" prefix.
TEST_F(OrkManagerTest, AFailedRecoveryConnectRestartsTheHandleItNames) {
    manager->assignOrk(application("OnDemand"));
    Ref<RecordingOrk> handle = manager->handleOf("OnDemand");
    manager->connectOrkTimeout("ork-OnDemand");
    manager->connectOrkTimeout("LUM>unknown");
    EXPECT_TRUE(handle->events().empty());
    manager->connectOrkTimeout("LUM>ork-OnDemand");
    EXPECT_EQ((std::vector<std::string>{"restart"}), handle->events());
}

TEST_F(OrkManagerTest, TheDirectorsOwnAnswersNeverReachTheAdministrationService) {
    EXPECT_EQ(0, manager->adminAnswer("RESMGR_ID", "ork-1", 3, nullptr, nullptr));
    EXPECT_TRUE(admin.calls().empty());
    EXPECT_EQ(7, manager->adminAnswer("resmgr_id", "ork-1", 3, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"answer:resmgr_id:ork-1:3"}), admin.calls());
}

// The removal goes through the repository service (here the fake), which
// is asked to unlink the application's packages.
TEST_F(OrkManagerTest, UnregisteringAnApplicationRemovesItsProfile) {
    testing_util::FakeRepository repository;
    rud.script("default rud_locate 1 0 text=" + repository.address());
    expectRaised(lum::APPLICATION_UNKNOWN, {"Nope"}, [&] { manager->unregisterApp("Nope", VorData(), false); });
    EXPECT_EQ(0, manager->unregisterApp("OnDemand", VorData(), false));
    EXPECT_TRUE(repository.waitRequests(1));
    EXPECT_FALSE(application("OnDemand"));
    EXPECT_FALSE(testing_util::fileExists(folder.file("profiles/enabled/OnDemand.xml")));
}

TEST_F(OrkManagerTest, TheClientUrlCarriesTheClientTransport) {
    const std::string address = manager->getSdkUrl().c_str();
    EXPECT_EQ(std::string::npos, address.find("tranzo:"));
    config.set("LUM_CONFIG_SDK_CLIENT_TRANSPORT_OPT", "a=1");
    EXPECT_EQ("tranzo:TCPIPv4++a=1||" + address, manager->getSdkUrl().c_str());
}

// The credential is checked before the application is looked up, so a
// client with a bad credential learns nothing about the application names.
// Every refusal is the security server's one code; its reason stays with the
// security library.
TEST_F(OrkManagerTest, AClientConnectIsAuthenticatedBeforeTheApplicationIsLookedUp) {
    struct Case {
        const char* name;
        VorData credential;
        const char* application;
        int32_t code;
    };
    const std::string garbage = "not a credential";
    const Case cases[] = {
        {"MalformedForAnUnknownApplication", VorData(garbage.data(), uint32_t(garbage.size())), "Nope",
         vor_security::TOKEN_REFUSED},
        {"EmptyForAKnownApplication", VorData(), "OnDemand", vor_security::TOKEN_REFUSED},
        {"WrongPassword", credentialOf("alice", "wrong"), "OnDemand", vor_security::TOKEN_REFUSED},
        {"GoodForAnUnknownApplication", credentialOf("alice", "alice-pw"), "Nope", lum::APPLICATION_UNKNOWN},
        {"GoodForADisabledApplication", credentialOf("alice", "alice-pw"), "Disabled", lum::APPLICATION_NOT_SERVED},
        {"NoRoleOnTheConsumer", credentialOf("bob", "bob-pw"), "OnDemand", static_cast<int32_t>(0x890080F6u)},
    };
    testing_util::LogCollector log(log4cxx::Logger::getRootLogger());
    for (const Case& c : cases) {
        ACE_CString connectionId;
        EXPECT_EQ(c.code, manager->sdkConnect(connectionId, "ctx", c.credential, c.application, nullptr, false))
            << c.name;
        EXPECT_EQ(c.code, takeLastErrorCode()) << c.name;
    }
    EXPECT_TRUE(log.contains("WARN", "OrkManager::sdkConnect(): Invalid application name: Nope"));
    EXPECT_FALSE(manager->handleOf("OnDemand"));
    for (const auto& line : log.lines()) EXPECT_EQ(std::string::npos, line.message.find("UsernameToken")) << line.message;
}

// A connect gets a new connection id, a reconnect keeps the client's; the
// context waits with the handle, carrying the user and the client's
// credential as its token (the security library answers none of its own).
TEST_F(OrkManagerTest, AnAuthenticatedConnectWaitsWithTheApplicationsHandle) {
    const VorData credential = credentialOf("alice", "alice-pw");
    ACE_CString connectionId("client-id");
    ASSERT_EQ(0, manager->sdkConnect(connectionId, "ctx-1", credential, "OnDemand", nullptr, false));
    EXPECT_EQ(36u, connectionId.length());
    ACE_CString kept("client-id");
    ASSERT_EQ(0, manager->sdkConnect(kept, "", credential, "OnDemand", nullptr, true));
    EXPECT_EQ(ACE_CString("client-id"), kept);

    const std::vector<Ref<ISdkConnectionContext>> contexts = manager->handleOf("OnDemand")->contexts();
    ASSERT_EQ(2u, contexts.size());
    auto* first = dynamic_cast<SdkConnectionContext*>(contexts[0].get());
    auto* second = dynamic_cast<SdkConnectionContext*>(contexts[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(connectionId, first->getConnectionId());
    EXPECT_EQ(ACE_CString("ctx-1"), first->getContextId());
    EXPECT_EQ(ACE_CString("alice"), first->getUserName());
    EXPECT_FALSE(first->isReconnect());
    EXPECT_EQ(std::string(credential.data(), credential.length()),
              std::string(first->getToken().data(), first->getToken().length()));
    EXPECT_EQ(ACE_CString("client-id"), second->getConnectionId());
    EXPECT_TRUE(second->isReconnect());

}

// Connecting needs a role of level 8 or a stronger one on the application's
// consumer, or a cluster administrator's level-1 role on any consumer.
TEST_F(OrkManagerTest, AClientConnectNeedsARoleOfLevelEightOrStronger) {
    struct Case {
        const char* roles;
        bool connects;
    };
    const Case cases[] = {
        {"1:/Other", true}, {"3:/OnDemand", true}, {"8:/OnDemand", true},
        {"9:/OnDemand", false}, {"8:/Other", false},
    };
    size_t waiting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roles);
        rud.script(std::string("roles carol ") + c.roles);
        ACE_CString connectionId;
        const int32_t result =
            manager->sdkConnect(connectionId, "ctx", credentialOf("carol", "carol-pw"), "OnDemand", nullptr, false);
        if (c.connects) {
            EXPECT_EQ(0, result);
            ++waiting;
        } else {
            EXPECT_EQ(static_cast<int32_t>(0x890080F6u), result);
            EXPECT_EQ(static_cast<int32_t>(0x890080F6u), takeLastErrorCode());
        }
        Ref<RecordingOrk> handle = manager->handleOf("OnDemand");
        EXPECT_EQ(waiting, handle ? handle->contexts().size() : 0u);
    }
    const std::vector<testing_util::FakeRudCall> checks = rud.calls("rud_getroles4user");
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ("carol", checks.back().get("user"));
}

}  // namespace
