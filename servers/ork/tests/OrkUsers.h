#ifndef SERVERS_ORK_TESTS_ORKUSERS_H
#define SERVERS_ORK_TESTS_ORKUSERS_H

// Users of a test session manager's stack, added as an operator does, and
// the tokens their clients send.

#include "platform/guard/GuardChecks.h"
#include "servers/ork/tests/OrkProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace orktest {

// Adds a user with its password to the stack's users file.
inline void addUser(const OrkProcess& ork, const std::string& user, const std::string& password) {
    testing_util::ChildProcess tool({KELOGUARD, "add-user", user}, {{"KELO_HOME", ork.home.path()}});
    ASSERT_TRUE(tool.writeInput(password + "\n"));
    tool.closeInput();
    ASSERT_EQ(0, tool.wait(20000));
}

inline std::string tokenOf(const std::string& user, const std::string& password) {
    std::string token;
    EXPECT_EQ(0, guard::makeToken(user, password, token));
    return token;
}

}  // namespace orktest

#endif
