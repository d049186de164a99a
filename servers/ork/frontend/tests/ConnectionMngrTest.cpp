// Connect and reconnect in this process over loopback: which profile a
// connection gets with and without a director, whose connection a reconnect
// may take, and what the connection table holds after channel errors,
// unsent answers and taken receiver names.
#include "profile/ApplicationProfile.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/tests/FrontEndFixture.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>


namespace {

using orktest::Answer;
using orktest::FrontEndFixture;
using orktest::profileOf;
using orktest::TestClient;
using testing_util::LogCollector;

class ConnectionMngrTest : public FrontEndFixture {
protected:
    // Makes the application's resource manager from its profile.
    Ref<IApplicationProfile> makeResourceManager(const std::string& application) {
        Ref<ApplicationProfile> profile(new ApplicationProfile());
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> text(
            orktest::textBlock(profileOf(application), true), [](ACE_Message_Block* b) { b->release(); });
        EXPECT_EQ(0, profile->init(text.get()));
        Ref<IARM> arm;
        EXPECT_EQ(0, ARMManager::instance()->getARM(Ref<IApplicationProfile>(profile.get()), arm,
                                                    ARMManager::DIRECTOR_LINK));
        return profile.get();
    }
    bool hasResourceManager(const char* application) {
        Ref<IARM> arm;
        const bool found = ARMManager::instance()->getARM(application, arm) == 0;
        delete vor::takeLastError();
        return found;
    }
};

bool isGuid(const std::string& text) {
    return testing_util::regexMatch(text, testing_util::Regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
}

TEST_F(ConnectionMngrTest, WithoutADirectorOnlyItsApplicationIsServed) {
    struct Case {
        const char* what;
        const char* application;
        std::string document;
        bool existingManager;
        int32_t code;  // 0: established
        const char* argument;
    };
    const Case cases[] = {
        {"its application, from the client's document", "app", profileOf("app"), false, 0, nullptr},
        {"another application", "other", profileOf("other"), false, ARM_NOT_FOUND, "other"},
        {"a document naming another application", "app", profileOf("other"), false, ARM_NOT_FOUND, "other"},
        {"a document that does not parse", "app", "<Profile", false, static_cast<int32_t>(0x89007d05), nullptr},
        {"its resource manager's profile, whatever the document", "app", "<Profile", true, 0, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.existingManager) makeResourceManager("app");
        const std::string id = "s" + std::to_string(++n);
        const Answer answer = client().connect(id, "key-u1", c.application, c.document);
        if (c.code == 0) {
            EXPECT_EQ("connectionEstablished", answer.method) << c.what;
            ASSERT_TRUE(frontend::ConnectionTable::instance()->find(id.c_str())) << c.what;
            EXPECT_STREQ("app", frontend::ConnectionTable::instance()->find(id.c_str())->getProfile()->getApplicationName().c_str());
        } else {
            EXPECT_EQ(c.code, answer.code) << c.what;
            if (c.argument) {
                EXPECT_EQ(std::vector<std::string>{c.argument}, answer.arguments) << c.what;
            }
            EXPECT_FALSE(frontend::ConnectionTable::instance()->find(id.c_str())) << c.what;
        }
        // The front end itself never makes a resource manager.
        EXPECT_EQ(c.existingManager, hasResourceManager("app")) << c.what;
        EXPECT_FALSE(hasResourceManager("other")) << c.what;
    }
}

TEST_F(ConnectionMngrTest, UnderADirectorTheProfileIsTheResourceManagersOnly) {
    setRules(false);
    TestClient& peer = client();
    Answer refused = peer.connect("d1", "key-u1", "app", profileOf("app"));
    EXPECT_EQ(ARM_NOT_FOUND, refused.code);
    EXPECT_EQ(std::vector<std::string>{"app"}, refused.arguments);
    EXPECT_FALSE(hasResourceManager("app"));
    EXPECT_EQ(0u, frontend::ConnectionTable::instance()->count());

    Ref<IApplicationProfile> profile = makeResourceManager("app");
    EXPECT_EQ("connectionEstablished", peer.connect("d1", "key-u1", "app", "<not a profile").method);
    EXPECT_EQ(profile, frontend::ConnectionTable::instance()->find("d1")->getProfile());
    EXPECT_EQ(ARM_NAME_EMPTY, peer.connect("d2", "key-u1", "", profileOf("app")).code);
}

TEST_F(ConnectionMngrTest, AConnectionAnswersReconnectOnlyWithItsOwnUsersToken) {
    TestClient& peer = client();
    const Answer made = peer.connect("c1", "key-u1", "app", profileOf("app"));
    ASSERT_EQ("connectionEstablished", made.method);
    EXPECT_TRUE(isGuid(made.guid)) << made.guid;
    struct Case {
        const char* token;
        int32_t code;
    };
    for (const Case& c : {Case{"key-u2", frontend::CONNECTION_NOT_FOUND}, Case{"nobody", orktest::TEST_TOKEN_REFUSED},
                          Case{"key-u1", 0}}) {
        const Answer answer = client("again").reconnect("c1", c.token);
        EXPECT_EQ(c.code, answer.code) << c.token;
        if (c.code == 0) {
            EXPECT_EQ(made.guid, answer.guid);
        } else if (c.code == frontend::CONNECTION_NOT_FOUND) {
            EXPECT_EQ(std::vector<std::string>{"c1"}, answer.arguments);
        }
    }
}

TEST_F(ConnectionMngrTest, ARefusedTokenIsAnsweredWithTheChecksErrorAndNeverLogged) {
    LogCollector everything(log4cxx::Logger::getRootLogger());
    TestClient& peer = client();
    for (const char* token : {"s3cr3t-unknown", ""}) {
        const Answer answer = peer.connect("c3", token, "app", profileOf("app"));
        EXPECT_EQ("connectionFailed", answer.method);
        EXPECT_EQ(orktest::TEST_TOKEN_REFUSED, answer.code);
    }
    EXPECT_TRUE(everything.contains("ERROR", "Code[S16773377]:"));
    for (const LogCollector::Line& line : everything.lines())
        EXPECT_EQ(std::string::npos, line.message.find("s3cr3t")) << line.message;
    EXPECT_EQ(0u, frontend::ConnectionTable::instance()->count());
}

TEST_F(ConnectionMngrTest, AChannelErrorEndsTheManagerButNotItsConnections) {
    LogCollector managers("ork.frontend.ConnectionMngr");
    TestClient& first = client();
    const Answer made = first.connect("c1", "key-u1", "app", profileOf("app"));
    ASSERT_EQ("connectionEstablished", made.method);
    first.disconnect();
    EXPECT_TRUE(managers.waitFor("ALL", "Enter ConnectionMngr::retrieve_CB() : Have got error='"));
    EXPECT_TRUE(frontend::ConnectionTable::instance()->find("c1"));
    const Answer back = client("second").reconnect("c1", "key-u1");
    EXPECT_EQ("connectionEstablished", back.method);
    EXPECT_EQ(made.guid, back.guid);
}

TEST_F(ConnectionMngrTest, ACutCallIsRefusedAndTheManagerGoesOn) {
    TestClient& peer = client();
    const Answer cut = peer.connectCutAfter("c5");
    EXPECT_EQ("connectionFailed", cut.method);
    EXPECT_EQ(frontend::ARGUMENTS_MISSING, cut.code);
    EXPECT_EQ(std::vector<std::string>{"c5"}, cut.arguments);
    EXPECT_EQ("connectionEstablished", peer.connect("c5", "key-u1", "app", profileOf("app")).method);
}

TEST_F(ConnectionMngrTest, AConnectionWhoseAnswerCannotBeSentIsNotKept) {
    // A manager on a channel that is not connected: every answer fails.
    tranzo::Channel* channel = new tranzo::Channel("unconnected", io);
    frontend::ConnectionMngr* manager = new frontend::ConnectionMngr(channel);
    manager->connect(corvCDRMarshal::Owned<ACE_CString>(new ACE_CString("u1")),
                     corvCDRMarshal::Owned<ACE_Message_Block>(orktest::textBlock("key-u1", false)),
                     corvCDRMarshal::Owned<ACE_CString>(new ACE_CString("app")),
                     corvCDRMarshal::Owned<ACE_Message_Block>(orktest::textBlock(profileOf("app"), true)),
                     corvCDRMarshal::Owned<VorVersion>(new VorVersion(4, 0, 1, "")));
    EXPECT_FALSE(frontend::ConnectionTable::instance()->find("u1"));
    manager->destroy();
    channel->destroy();
}

ACE_CString takenName() { return "00000000-0000-0000-0000-000000000001"; }

TEST_F(ConnectionMngrTest, AGuidTakenOnTheChannelIsReplacedAndAnswered) {
    frontend::OrkFrontEnd::setGuidMaker(&takenName);
    TestClient& peer = client();
    const Answer first = peer.connect("g1", "key-u1", "app", profileOf("app"));
    EXPECT_EQ(takenName().c_str(), first.guid);
    // The second connection on the same channel cannot take that name again.
    const Answer second = peer.connect("g2", "key-u1", "app", profileOf("app"));
    EXPECT_EQ("connectionEstablished", second.method);
    EXPECT_TRUE(isGuid(second.guid)) << second.guid;
    EXPECT_NE(first.guid, second.guid);
    EXPECT_STREQ(second.guid.c_str(), frontend::ConnectionTable::instance()->find("g2")->getGuid().c_str());
}

TEST_F(ConnectionMngrTest, ARemovedConnectionsIdConnectsAgain) {
    LogCollector managers("ork.frontend.ConnectionMngr");
    TestClient& peer = client();
    ASSERT_EQ("connectionEstablished", peer.connect("c1", "key-u1", "app", profileOf("app")).method);
    EXPECT_TRUE(managers.waitFor("DEBUG", "ConnectionMngr::connect() : number of ClientThread<1>."));
    frontend::ConnectionMngr::removeConnection("c1");
    EXPECT_TRUE(managers.contains("DEBUG", "ConnectionMngr::removeConnection() : number of ClientThread<0>."));
    EXPECT_EQ(frontend::CONNECTION_NOT_FOUND, peer.reconnect("c1", "key-u1").code);
    EXPECT_EQ("connectionEstablished", peer.connect("c1", "key-u1", "app", profileOf("app")).method);
    // Ids are compared exactly.
    EXPECT_EQ("connectionEstablished", peer.connect("C1", "key-u1", "app", profileOf("app")).method);
    EXPECT_EQ(frontend::CONNECTION_EXISTS, peer.connect("c1", "key-u1", "app", profileOf("app")).code);
}

}  // namespace
