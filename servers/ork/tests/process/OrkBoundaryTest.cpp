// The boundary manager in a real session manager: an application's profile
// configures it when the application's first session is made, the memory is
// measured and a level of 4 or more stops the front end taking in new
// connections.
#include "servers/ork/frontend/tests/ClientSessionSide.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/OrkProcess.h"
#include "servers/ork/tests/OrkUsers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using orktest::addUser;
using orktest::Answer;
using orktest::OrkProcess;
using orktest::profileOf;
using orktest::TestClient;
using orktest::tokenOf;

// The value has its top bit set, so as a signed 32-bit number it is negative: 0x89007924 becomes
// -1996457692. The cast gives it the signed type used for the expected code in the case table.
const int32_t FRONT_END_HALTED = static_cast<int32_t>(0x89007924);

// The profile of "app" with the session manager section given.
std::string profileWith(const std::string& orkSection) {
    // The section is placed directly behind the opening KELO tag, making it that element's first
    // child. This relies on profileOf writing the tag exactly as spelled here, attribute and
    // quotes included. An empty section leaves the profile unchanged, which is how the default
    // settings are tested.
    std::string profile = profileOf("app");
    const std::string kelo = "<KELO version=\"4.0\">";
    return profile.insert(profile.find(kelo) + kelo.size(), orkSection);
}

// "AvailableMemory" with the four boundaries, measured every second.
std::string memoryBoundaries(const char* proactive, const char* severe, const char* critical, const char* halt) {
    // The four values go into XML attributes unescaped, so callers must pass plain text such as
    // "100".
    return std::string("<ORK><boundaryManagerConfig>"
                       "<globalConfig name=\"dataCollectionInterval\" value=\"1\"/>"
                       "<boundaries><boundary elementName=\"AvailableMemory\">"
                       "<event name=\"BEV_PROACTIVE\" value=\"") +
           proactive + "\"/><event name=\"BEV_SEVERE\" value=\"" + severe +
           "\"/><event name=\"BEV_CRITICAL\" value=\"" + critical + "\"/><event name=\"BEV_HALT\" value=\"" + halt +
           "\"/></boundary></boundaries></boundaryManagerConfig></ORK>";
}

// The boundary events (75025) the process raised.
std::vector<std::string> boundaryEvents(const OrkProcess& ork) {
    // The event text is fetched anew on each call, so a caller that polls sees events raised since
    // its last look. The spaces around the number keep it from matching inside a longer one.
    std::vector<std::string> found;
    std::istringstream lines(ork.eventText());
    for (std::string line; std::getline(lines, line);)
        if (line.find(" 75025 ") != std::string::npos) found.push_back(line);
    return found;
}

// Both fragments must be on the same event line. An empty second fragment is found in every line,
// so passing "" searches for the first one alone.
bool anyEventHolds(const OrkProcess& ork, const std::string& first, const std::string& second) {
    for (const std::string& line : boundaryEvents(ork))
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) return true;
    return false;
}

// Picks out log lines for failure messages; no check depends on it. Leaving off the first letter
// of "oundary" matches both spellings of the capital. Only the last 20000 characters are kept, so
// the first line shown may be cut.
std::string boundaryLines(const std::string& log) {
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if ((line.find("oundary") != std::string::npos || line.find("Code[S") != std::string::npos) && line.find(" ... E") == std::string::npos && line.find("tranzo") == std::string::npos) found += line + "\n";
    return found.size() > 20000 ? found.substr(found.size() - 20000) : found;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

// Each case runs its own process. A first client opens a session, which brings the profile's
// boundaries into force; the test then waits until a measurement shows in the events or the log,
// and only then lets a second client connect. Connecting earlier could get an answer given before
// the level was known.
TEST(OrkBoundaryTest, TheProfilesBoundariesDecideWhetherNewConnectionsAreTakenIn) {
    struct Case {
        const char* what;
        std::string orkSection;
        const char* level;  // the event named for "AvailableMemory", or none
        // 0 expects the second connection to be established; another value is the code expected in
        // the refusal.
        int32_t secondConnect;
    };
    // Thresholds of 100 are there to catch every reading and thresholds of 0 to catch none. The
    // second row should therefore stop at BEV_SEVERE, which still lets the front end take in
    // connections.
    const Case cases[] = {
        {"every reading at the halt level", memoryBoundaries("100", "100", "100", "100"), "BEV_HALT",
         FRONT_END_HALTED},
        {"every reading at the severe level", memoryBoundaries("100", "100", "0", "0"), "BEV_SEVERE", 0},
        {"the default settings", "", nullptr, 0},
    };
    ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    KeloI18n::instance()->init(0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new port and process for each case keep a halted front end or earlier events from
        // affecting the next one.
        const int port = testing_util::freeLoopbackPort();
        OrkProcess ork({"-d", "x", "-i", "m1", "-a", "app", "-p", "127.0.0.1:" + std::to_string(port)}, true);
        ASSERT_NO_FATAL_FAILURE(addUser(ork, "u1", "first-Passw0rd"));
        ASSERT_TRUE(ork.waitForLog("Session manager m1 has started.")) << ork.log();
        const std::string u1 = tokenOf("u1", "first-Passw0rd");
        const std::string profile = profileWith(c.orkSection);
        {
            // The inner block destroys both clients before the process is stopped and before the
            // messaging library is shut down.
            TestClient client(create_IO_Driver(0, nullptr, nullptr, nullptr), port);
            ASSERT_TRUE(client.connected());
            const Answer first = client.connect("c1", u1, "app", profile);
            ASSERT_EQ("connectionEstablished", first.method);
            orktest::ClientConnection connection(client, first.guid);
            ASSERT_EQ("initFinished", connection.init().method);
            // The application's resource manager, made for the first session, configures the manager.
            ASSERT_EQ("sessionCreated", connection.createSession("ctx", "T").method) << boundaryLines(ork.log());
            if (c.level) {
                // The space added after the level makes the event name match as a whole word at
                // its end. Polling is needed because the other process measures at its own pace.
                EXPECT_TRUE(testing_util::eventually(
                    [&] { return anyEventHolds(ork, std::string(c.level) + " ", "AvailableMemory"); }, 20000))
                    << ork.eventText() << boundaryLines(ork.log());
            } else {
                // Three measurements of the address space at the default interval.
                EXPECT_TRUE(testing_util::eventually(
                    [&] {
                        return occurrences(ork.log(), "New value collected for [AvailableVirtualAddressSpace]") >= 3;
                    },
                    30000));
            }
            // The first client is still connected here. The second uses the same user and profile
            // under another id, and its channel must open even when halted: the refusal comes as
            // an answer to connect.
            TestClient other(create_IO_Driver(0, nullptr, nullptr, nullptr), port);
            ASSERT_TRUE(other.connected());
            const Answer second = other.connect("c2", u1, "app", profile);
            if (c.secondConnect == 0) {
                EXPECT_EQ("connectionEstablished", second.method);
            } else {
                EXPECT_EQ("connectionFailed", second.method);
                EXPECT_EQ(c.secondConnect, second.code);
            }
        }
        EXPECT_EQ(0, ork.stop(SIGTERM));
        // Checked after the process has ended, so events raised during shutdown count as well. In
        // no case may the address space raise a boundary event.
        EXPECT_FALSE(anyEventHolds(ork, "AvailableVirtualAddressSpace", "")) << ork.eventText();
        EXPECT_EQ(std::string::npos, ork.log().find("Code[S20534]"));
    }
    tranzo::fini();
}

}  // namespace
