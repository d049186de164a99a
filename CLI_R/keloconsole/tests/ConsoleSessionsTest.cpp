// The console's session table: ids that cannot be guessed from one another,
// and no session past its lifetime or after its log-off.
#include "CLI_R/keloconsole/ConsoleSessions.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>


namespace {

using console::ConsoleSessions;

TEST(ConsoleSessionsTest, OpenSessionIsFoundUntilClosed) {
    ConsoleSessions sessions(std::chrono::seconds(1800));
    const std::string first = sessions.open("Admin", nullptr);
    const std::string second = sessions.open("Admin", nullptr);
    // The whole id has to be 64 lower-case hexadecimal digits, and a second log-on of the same
    // user gets another one.
    EXPECT_TRUE(testing_util::regexMatch(first, testing_util::Regex("[0-9a-f]{64}"))) << first;
    EXPECT_NE(first, second);
    ConsoleSessions::Session found;
    ASSERT_TRUE(sessions.find(first, found));
    EXPECT_EQ("Admin", found.user);
    // Closing one session must leave the user's other session open, so both are looked up
    // afterwards.
    sessions.close(first);
    EXPECT_FALSE(sessions.find(first, found));
    EXPECT_TRUE(sessions.find(second, found));
    for (const char* made : {"", "0", "kelo_console", "0000000000000000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE(sessions.find(made, found)) << made;
}

TEST(ConsoleSessionsTest, ExpiredSessionIsGone) {
    // A lifetime of 0 seconds makes the session expire at once, so the test needs no sleep.
    ConsoleSessions sessions(std::chrono::seconds(0));
    const std::string id = sessions.open("Admin", nullptr);
    // An id was handed out, so the failed find below comes from the expiry and not from an open
    // that gave nothing.
    ASSERT_FALSE(id.empty());
    ConsoleSessions::Session found;
    EXPECT_FALSE(sessions.find(id, found));
}

}  // namespace
