// Client connects refused by a real lum on its client port, answered to a
// client that speaks the wire byte by byte: each refusal is exactly one
// connectionFailed with the client's context id and the error.
#include "servers/lum/tests/orks/ConnectClient.h"
#include "platform/guard/GuardChecks.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/LumStack.h"
#include "testing/ScopedEnv.h"
#include "security/SecurityErrors.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;

class LumConnectTest : public LumStackTest {
protected:
    void SetUp() override {
        LumStackTest::SetUp();
        ASSERT_TRUE(addUser(home, "u1", "u1-pw", {}));
        clientPort = testing_util::freeLoopbackPort();
        start({}, {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
                   {"LUM_SDK_PORT", std::to_string(clientPort)}});
        ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    }

    int clientPort = 0;
};

TEST_F(LumConnectTest, EachRefusedConnectGetsExactlyOneFailureWithItsContextId) {
    testing_util::ScopedEnv keloHome("KELO_HOME", home.c_str());
    const VorData credential = credentialOf("u1", "u1-pw");
    const std::string toUnknown = ConnectClient::connectBody("c1", "nosuch", credential);
    // The body cut inside the application name: 4 octets of flag and
    // padding, "c1" as a text of 8 octets, then the name's length and "no".
    const std::string cut = toUnknown.substr(0, 4 + 8 + 4 + 2);
    struct Case {
        const char* name;
        std::string body;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"UnknownApplication", toUnknown, lum::APPLICATION_UNKNOWN, {"nosuch"}},
        // An empty credential is a credential: the security layer refuses it
        // before the application is looked up, with the security server's code.
        {"EmptyCredential", ConnectClient::connectBody("c1", "nosuch", VorData()), vor_security::TOKEN_REFUSED, {}},
        {"CutInsideTheApplicationName", cut, lum::NULL_CREDENTIAL, {"c1"}},
    };
    for (const Case& c : cases) {
        ConnectClient client(clientPort);
        ASSERT_TRUE(client.connected()) << c.name;
        EXPECT_EQ(hostName(), client.peerName());
        ASSERT_TRUE(client.send("connect", c.body)) << c.name;
        const ConnectAnswer refused = client.next();
        EXPECT_EQ("connectionFailed", refused.method) << c.name;
        EXPECT_EQ(0, refused.state) << c.name;
        EXPECT_EQ("c1", refused.id) << c.name;
        EXPECT_EQ(c.code, refused.errorCode) << c.name;
        EXPECT_EQ(c.arguments, refused.errorArguments) << c.name;
        // Nothing else came for c1: the next answer is that of the next request.
        ASSERT_TRUE(client.send("connect", ConnectClient::connectBody("c2", "nosuch", credential))) << c.name;
        const ConnectAnswer following = client.next();
        EXPECT_EQ("connectionFailed", following.method) << c.name;
        EXPECT_EQ("c2", following.id) << c.name;
    }
    EXPECT_TRUE(logHas("WARN lum.orkManager.LumVorAPIConnectServer - VorAPIConnectServer::connect(): "
                       "NULL credential received. Context Id: c1"));
    EXPECT_TRUE(logHas("WARN lum.orkManager.LumVorAPIConnectServer - Code[S25041]: "));
    // The credential itself is never written.
    const std::string credentialText(credential.data(), credential.length());
    EXPECT_EQ(std::string::npos, log().find(credentialText));
}

}  // namespace
