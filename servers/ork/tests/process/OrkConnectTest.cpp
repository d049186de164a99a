// Connect and reconnect against a real session manager started without a
// director for "app", with the stack's users file naming u1 and u2.
#include "servers/ork/frontend/tests/ClientSide.h"
#include "testing/FreePort.h"
#include "platform/guard/GuardChecks.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/OrkProcess.h"
#include "servers/ork/tests/OrkUsers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using orktest::addUser;
using orktest::Answer;
using orktest::OrkProcess;
using orktest::profileOf;
using orktest::TestClient;
using orktest::tokenOf;

const int32_t ARGUMENTS_MISSING = static_cast<int32_t>(0x8900792a);
const int32_t CONNECTION_EXISTS = static_cast<int32_t>(0x8900791a);
// The table expects this code both for an id that does not exist and for one that belongs to
// another user, so the answer does not tell the caller which of the two it was.
const int32_t ORK_CONNECT_TEST_CONNECTION_NOT_FOUND = static_cast<int32_t>(0x89007922);
const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x89007923);
const int32_t NO_SUCH_APPLICATION = static_cast<int32_t>(0x89007d02);

// The rows share one client and one process and build on each other: the first creates c1, the
// refusals that follow must leave it intact, and the last reconnects to it. Reordering them
// changes what they test.
TEST(OrkConnectTest, ConnectAndReconnectAreAnsweredInOrder) {
    const int port = testing_util::freeLoopbackPort();
    OrkProcess ork({"-d", "x", "-i", "m1", "-a", "app", "-p", "127.0.0.1:" + std::to_string(port)}, true);
    // An ASSERT failing inside addUser returns only from that helper; the wrapper makes it end
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(addUser(ork, "u1", "first-Passw0rd"));
    ASSERT_NO_FATAL_FAILURE(addUser(ork, "u2", "second-Passw0rd"));
    ASSERT_TRUE(ork.waitForLog("Session manager m1 has started.")) << ork.log();
    const std::string u1 = tokenOf("u1", "first-Passw0rd"), u2 = tokenOf("u2", "second-Passw0rd");
    // The user exists and only the password differs, so the refusal expected further down is due
    // to the password alone.
    const std::string wrongPassword = tokenOf("u1", "not-the-password");

    ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    KeloI18n::instance()->init(0, nullptr);
    {
        TestClient client(create_IO_Driver(0, nullptr, nullptr, nullptr), port);
        ASSERT_TRUE(client.connected());
        const std::string app = profileOf("app");
        std::string c1Guid;
        struct Row {
            const char* what;
            // Wrapping the call defers it until the loop reaches the row. The lambdas capture by
            // reference, so the client, the tokens and the profile must outlive the table.
            std::function<Answer()> call;
            int32_t code;  // 0: connectionEstablished
            // The texts expected with a refusal, compared in order and in number; they are not
            // looked at when the code is 0.
            std::vector<std::string> arguments;
        };
        // The three numbers after the profile are the client's version. 4.0.7 is accepted, so the
        // third number does not have to match the server's "4.0", while 4.1 and 3.0 are both
        // refused with the client's version listed before the server's. Calls that omit the
        // numbers use the helper's defaults.
        const Row rows[] = {
            {"c1 connects", [&] { return client.connect("c1", u1, "app", app, 4, 0, 7); }, 0, {}},
            {"c1 again", [&] { return client.connect("c1", u1, "app", app); }, CONNECTION_EXISTS, {"c1"}},
            {"a newer minor version", [&] { return client.connect("c2", u1, "app", app, 4, 1, 0); },
             VERSION_MISMATCH, {"c2", "4.1", "4.0"}},
            {"an older major version", [&] { return client.connect("c2", u1, "app", app, 3, 0, 0); },
             VERSION_MISMATCH, {"c2", "3.0", "4.0"}},
            {"a wrong password", [&] { return client.connect("c3", wrongPassword, "app", app); },
             guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, {}},
            {"the stand-in's old token form", [&] { return client.connect("c3", "kg1:nobody", "app", app); },
             guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, {}},
            {"an empty credential", [&] { return client.connect("c3", "", "app", app); },
             guard::GUARD_ERR_EMPTY_CREDENTIAL, {}},
            {"another application", [&] { return client.connect("c4", u1, "other", profileOf("other")); },
             NO_SUCH_APPLICATION, {"other"}},
            {"a connect cut after its id", [&] { return client.connectCutAfter("c5"); }, ARGUMENTS_MISSING, {"c5"}},
            {"reconnect of an unknown id", [&] { return client.reconnect("c9", u1); }, ORK_CONNECT_TEST_CONNECTION_NOT_FOUND, {"c9"}},
            {"reconnect with another user's token", [&] { return client.reconnect("c1", u2); },
             ORK_CONNECT_TEST_CONNECTION_NOT_FOUND, {"c1"}},
            {"reconnect with its own user's token", [&] { return client.reconnect("c1", u1); }, 0, {}},
        };
        for (const Row& row : rows) {
            const Answer answer = row.call();
            if (row.code == 0) {
                EXPECT_EQ("connectionEstablished", answer.method) << row.what;
                // 36 is the length of a GUID in its usual text form, 32 hexadecimal digits and 4
                // hyphens.
                EXPECT_EQ(36u, answer.guid.size()) << row.what;
                // The first row that succeeds sets the reference, so its own comparison is
                // trivially true. The check matters for the closing reconnect, which must return
                // the same GUID as the original connect.
                if (c1Guid.empty()) c1Guid = answer.guid;
                EXPECT_EQ(c1Guid, answer.guid) << row.what;
            } else {
                EXPECT_EQ("connectionFailed", answer.method) << row.what;
                EXPECT_EQ(row.code, answer.code) << row.what;
                EXPECT_EQ(row.arguments, answer.arguments) << row.what;
            }
        }
    }
    tranzo::fini();

    // Stopping first means the log searched below also covers shutdown.
    EXPECT_EQ(0, ork.stop(SIGTERM));
    // Refusals are logged at ERROR; no line of any level holds a credential.
    const std::string log = ork.log();
    EXPECT_NE(std::string::npos, log.find("ERROR ork.frontend.ConnectionMngr - Code[S90104]: ")) << log;
    // "Passw0rd" is the common ending of both users' passwords, so one search covers the two in
    // plain text. The tokens are searched for in the exact form in which they were sent.
    for (const std::string& secret : {u1, u2, wrongPassword, std::string("Passw0rd")})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
}

}  // namespace
