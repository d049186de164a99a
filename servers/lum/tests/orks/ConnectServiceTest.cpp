// The client connect service in this process: the registry's client
// listener on a loopback port, the application's handle either running a
// session manager at "h1:5000" or holding its clients, and a raw client that
// speaks the wire byte by byte.
#include "servers/lum/tests/orks/ConnectClient.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Eventually.h"
#include "platform/guard/tests/FakePluginScript.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkStateRunning.h"
#include "servers/lum/orks/LumSdkConnectionContext.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "common/xml/VorXmlUtil.h"
#include "platform/guard/guard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace lum_test;
using testing_util::eventually;

// Handles are recording ones that keep their clients, or, while `running`,
// real handles in Running whose session manager is at "h1:5000".
class ConnectOrkManager : public TestOrkManager {
public:
    bool running = true;

protected:
    Ref<IOrk> makeOrk(Ref<IApplication> application) override {
        if (!running) return TestOrkManager::makeOrk(application);
        Ref<Ork> ork(new Ork(application, getOrkUrl(), this));
        VorStringVector attributes;
        attributes.push_back("4711");
        ork->setConnection(nullptr, "h1:5000", 3, attributes);
        ork->changeState(OrkStateRunning::instance());
        return Ref<IOrk>(ork.get());
    }
};

class ConnectServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }

    void SetUp() override {
        const std::string profiles = folder.file("profiles");
        writeProfile(profiles, "enabled", "App", "/App");
        mkdir(folder.file("conf").c_str(), 0700);
        ASSERT_TRUE(addUser(folder.path(), "u1", "u1-pw", {}));
        rud.script("roles u1 3:/App");
        ASSERT_EQ(0, tranzo::init(0, nullptr, nullptr, nullptr));
        ASSERT_EQ(0, config.init(profiles.c_str(), ""));
        port = testing_util::freeLoopbackPort();
        config.set("LUM_SDK_PORT", port);
        config.set("LUM_ADMIN_PORT", 0);
        config.set("LUM_ADMIN_THREAD_POOL_SIZE", 0);
        ASSERT_EQ(0, security.init());
        ASSERT_EQ(0, admin.init(&config, &security, manager.get()));
        ASSERT_EQ(0, manager->setManagers(&config, &admin, &security));
        Ref<IApplication> application;
        config.getApplication("App", application);
        ASSERT_TRUE(application);
        ACE_CString xml;
        ASSERT_EQ(0, application->getAppProfile(xml));
        profile = xml.c_str();
    }

    void TearDown() override {
        security.shutDown();
        manager->closeListeners();
        tranzo::fini();
    }

    testing_util::TempDir folder;
    testing_util::ScopedEnv keloHome{"KELO_HOME", folder.path().c_str()};
    testing_util::FakeRud rud;
    ConfigManager config;
    RecordingAdmin admin;
    KeloSecurityManager security;
    std::unique_ptr<ConnectOrkManager> manager = std::make_unique<ConnectOrkManager>();
    int port = 0;
    std::string profile;
    const VorData credential = credentialOf("u1", "u1-pw");
    const std::string credentialBytes{credential.data(), credential.length()};
};

// A connect to an application whose session manager runs is answered at
// once: the context id, a new connection id, [URL, user], the token (the
// client's own credential: the security library gives none back) and the
// profile with its NUL. A reconnect keeps the client's connection id and
// carries no profile.
TEST_F(ConnectServiceTest, ARunningSessionManagerIsNamedAtOnce) {
    ConnectClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("connect", ConnectClient::connectBody("c1", "App", credential)));
    const ConnectAnswer connected = client.next();
    EXPECT_EQ("connectionEstablished", connected.method);
    EXPECT_EQ(0, connected.state);
    EXPECT_EQ("c1", connected.id);
    EXPECT_EQ(36u, connected.connectionId.size()) << connected.connectionId;
    EXPECT_EQ((std::vector<std::string>{"h1:5000", "u1"}), connected.attributes);
    EXPECT_EQ(credentialBytes, connected.token);
    EXPECT_EQ(profile + std::string(1, '\0'), connected.profile);

    ASSERT_TRUE(client.send("reconnect", ConnectClient::reconnectBody("k9", "App", credential)));
    const ConnectAnswer reconnected = client.next();
    EXPECT_EQ("reconnectionEstablished", reconnected.method);
    EXPECT_EQ(0, reconnected.state);
    EXPECT_EQ("k9", reconnected.id);
    EXPECT_EQ((std::vector<std::string>{"h1:5000", "u1"}), reconnected.attributes);
    EXPECT_EQ(credentialBytes, reconnected.token);
    EXPECT_FALSE(client.pending());
}

// The client's own token goes back to the client, which hands it to the
// session manager, whatever the security library answered: an answer (the
// default plug-in's credential reply among them) is no token the session
// manager could check.
TEST_F(ConnectServiceTest, TheClientsOwnTokenGoesBackWhateverTheLibraryAnswers) {
    testing_util::ScopedEnv plugin("ANK_SEC_PLUGIN", "sec_fake_scripted");
    security.shutDown();
    sec_finalize();
    ASSERT_EQ(0, security.init());
    const struct {
        const char* reply;
        std::string token;
    } cases[] = {{"", credentialBytes}, {"X", credentialBytes}, {"server-token", credentialBytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        fake_plugin::Script script;
        script.reply = c.reply;
        script.remoteUser = "u1";
        fake_plugin::reset(script);
        ConnectClient client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send("connect", ConnectClient::connectBody("c1", "App", credential)));
        const ConnectAnswer connected = client.next();
        EXPECT_EQ("connectionEstablished", connected.method);
        EXPECT_EQ((std::vector<std::string>{"h1:5000", "u1"}), connected.attributes);
        EXPECT_EQ(c.token, connected.token);
    }
    // The next test starts with the default plug-in again.
    security.shutDown();
    sec_finalize();
}

// A refused reconnect is answered with the client's connection id.
TEST_F(ConnectServiceTest, ARefusedReconnectIsAnsweredWithTheClientsConnectionId) {
    testing_util::LogCollector log("lum.orkManager.LumVorAPIConnectServer");
    ConnectClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("reconnect", ConnectClient::reconnectBody("k9", "Nope", credential)));
    const ConnectAnswer refused = client.next();
    EXPECT_EQ("reconnectionFailed", refused.method);
    EXPECT_EQ("k9", refused.id);
    EXPECT_EQ(lum::APPLICATION_UNKNOWN, refused.errorCode);
    EXPECT_EQ((std::vector<std::string>{"Nope"}), refused.errorArguments);
    EXPECT_TRUE(log.contains("DEBUG", "VorAPIConnectServer::reconnect(): API reconnectionFailed. Connection Id: k9"));
    EXPECT_TRUE(log.contains("WARN", "Code[S25015]"));
}

// A connect the handle keeps is not answered until the handle answers it.
// Closing the channel ends its server; the context answered afterwards
// fails its send, and the director goes on serving other clients.
TEST_F(ConnectServiceTest, AContextOutlivesItsChannelWithoutHarm) {
    manager->running = false;
    testing_util::LogCollector serverLog("lum.orkManager.LumVorAPIConnectServer");
    testing_util::LogCollector skeletonLog("lum.orkManager.IVorAPIConnectServer");
    Ref<ISdkConnectionContext> context;
    {
        ConnectClient client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send("connect", ConnectClient::connectBody("c1", "App", credential)));
        ASSERT_TRUE(eventually([&] {
            Ref<RecordingOrk> handle = manager->handleOf("App");
            return handle && handle->contexts().size() == 1;
        }));
        context = manager->handleOf("App")->contexts()[0];
        EXPECT_FALSE(client.pending());
    }
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "VorAPIConnectServer::retrieve_CB(): Destroying server object"));
    EXPECT_TRUE(skeletonLog.waitFor("DEBUG", "IVorAPIConnectServer::destroy(): Cleanup stub"));

    context->sdkReply(ACE_CString("h1:5000"));
    VorErrorInfo failure(lum::APPLICATION_RELEASED, "here", "", "", {"App"});
    EXPECT_LT(context->sdkReply(&failure), 0);
    context = Ref<ISdkConnectionContext>();

    ConnectClient other(port);
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.send("connect", ConnectClient::connectBody("c2", "Nope", credential)));
    const ConnectAnswer refused = other.next();
    EXPECT_EQ("connectionFailed", refused.method);
    EXPECT_EQ("c2", refused.id);
    EXPECT_EQ(lum::APPLICATION_UNKNOWN, refused.errorCode);
}

// A kept context answers on its channel later, as the handle decides:
// established with the URL, or failed with the error.
TEST_F(ConnectServiceTest, AKeptContextAnswersOnItsChannelLater) {
    manager->running = false;
    ConnectClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("connect", ConnectClient::connectBody("c1", "App", credential)));
    ASSERT_TRUE(client.send("reconnect", ConnectClient::reconnectBody("k9", "App", credential)));
    ASSERT_TRUE(eventually([&] {
        Ref<RecordingOrk> handle = manager->handleOf("App");
        return handle && handle->contexts().size() == 2;
    }));
    EXPECT_FALSE(client.pending());
    const std::vector<Ref<ISdkConnectionContext>> contexts = manager->handleOf("App")->contexts();

    contexts[0]->sdkReply(ACE_CString("h2:6000"));
    const ConnectAnswer established = client.next();
    EXPECT_EQ("connectionEstablished", established.method);
    EXPECT_EQ("c1", established.id);
    EXPECT_EQ((std::vector<std::string>{"h2:6000", "u1"}), established.attributes);

    VorErrorInfo failure(lum::APPLICATION_RELEASED, "here", "", "", {"App"});
    EXPECT_EQ(0, contexts[1]->sdkReply(&failure));
    const ConnectAnswer failed = client.next();
    EXPECT_EQ("reconnectionFailed", failed.method);
    EXPECT_EQ("k9", failed.id);
    EXPECT_EQ(lum::APPLICATION_RELEASED, failed.errorCode);
    EXPECT_EQ((std::vector<std::string>{"App"}), failed.errorArguments);
}

}  // namespace
