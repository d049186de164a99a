#include "platform/guard/GuardChecks.h"
#include "platform/guard/guard.h"

#include "testing/ChildProcess.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using testing_util::ChildProcess;
using testing_util::ScopedEnv;
using testing_util::TempDir;

class KeloGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);  // a child that refuses before it reads its input
        ASSERT_EQ(0, ::mkdir(dir_.file("conf").c_str(), 0700));
        // The default plug-in reads this test's users folder.
        ASSERT_EQ(SEC_OK, sec_finalize());
    }
    void TearDown() override { sec_finalize(); }

    // Runs keloguard with the arguments and standard input; its exit status and output.
    int run(const std::vector<std::string>& args, const std::string& input, std::string& output) {
        std::vector<std::string> argv{KELOGUARD};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string outputFile = dir_.file("output." + std::to_string(++runs_));
        ChildProcess child(argv, {{"KELO_HOME", dir_.path()}}, "", outputFile);
        child.writeInput(input);
        child.closeInput();
        int status = child.wait(20000);
        output = testing_util::readFile(outputFile);
        return status;
    }
    std::string usersFile() const { return dir_.file("conf/kelo_users.conf"); }
    mode_t modeOf(const std::string& path) const {
        struct stat info {};
        EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
        return info.st_mode & 07777;
    }
    mode_t usersFileMode() const { return modeOf(usersFile()); }

    TempDir dir_;
    ScopedEnv home_{"KELO_HOME", dir_.path().c_str()};
    int runs_ = 0;
};

TEST_F(KeloGuardTest, InitAdminPrintsThePasswordOnceAndKeepsItNowhereInTheClear) {
    std::string output;
    ASSERT_EQ(0, run({"init-admin"}, "", output));
    testing_util::RegexMatch match;
    ASSERT_TRUE(testing_util::regexSearch(output, match, testing_util::Regex("user name: (\\S+)\n.*password: ([A-Za-z0-9]{20})\n")))
        << output;
    const std::string user = match[1];
    const std::string password = match[2];
    EXPECT_EQ("Admin", user);
    EXPECT_EQ(0600u, usersFileMode());
    EXPECT_EQ(0600u, modeOf(dir_.file("conf/users.xml")));
    EXPECT_EQ(0600u, modeOf(dir_.file("conf/users.key")));
    const std::string file = testing_util::readFile(usersFile());
    EXPECT_EQ(std::string::npos, file.find(password));
    EXPECT_EQ(std::string::npos, testing_util::readFile(dir_.file("conf/users.xml")).find(password));

    // The printed password logs on, makes accepted tokens, and holds the administrator's role.
    EXPECT_EQ(0, guard::checkPassword(user, password));
    std::string token;
    std::string named;
    ASSERT_EQ(0, guard::makeToken(user, password, token));
    EXPECT_EQ(0, guard::verifyToken(token.data(), token.size(), named));
    std::vector<guard::Role> roles;
    ASSERT_EQ(0, guard::rolesOfUser(user, roles));
    ASSERT_EQ(1u, roles.size());
    EXPECT_EQ(1, roles[0].level);

    // A second set-up of the same folder prints nothing and changes nothing.
    ASSERT_EQ(0, run({"init-admin"}, "", output));
    EXPECT_EQ("", output);
    EXPECT_EQ(file, testing_util::readFile(usersFile()));
    EXPECT_EQ(0, guard::checkPassword(user, password));
}

// A password that cannot be stored (here a users key open to others) prints
// none and leaves no roles file, so the next set-up makes the administrator.
TEST_F(KeloGuardTest, InitAdminThatCannotStoreThePasswordLeavesNothingBehind) {
    testing_util::writeFile(dir_.file("conf/users.key"), std::string(32, 'a') + "\n");
    ASSERT_EQ(0, ::chmod(dir_.file("conf/users.key").c_str(), 0644));
    std::string output;
    EXPECT_EQ(1, run({"init-admin"}, "", output));
    EXPECT_EQ(std::string::npos, output.find("password:")) << output;
    EXPECT_NE(std::string::npos, output.find("users.xml")) << output;
    EXPECT_FALSE(testing_util::fileExists(usersFile()));

    ASSERT_EQ(0, ::chmod(dir_.file("conf/users.key").c_str(), 0600));
    ASSERT_EQ(0, run({"init-admin"}, "", output));
    EXPECT_NE(std::string::npos, output.find("password:")) << output;
}

TEST_F(KeloGuardTest, AddUserTakesThePasswordFromStandardInput) {
    std::string output;
    ASSERT_EQ(0, run({"add-user", "alice", "2=/SampleApplications", "3=/Other"}, "alice-pw\n", output)) << output;
    EXPECT_EQ("keloguard: added the user alice with the roles 2=/SampleApplications,3=/Other.\n", output);
    EXPECT_EQ(0600u, usersFileMode());
    ASSERT_EQ(0, run({"init-admin"}, "", output));
    EXPECT_EQ("", output) << "a users file already there keeps its users and gets no administrator";
    ASSERT_EQ(0, run({"add-user", "bob"}, "bob-pw", output)) << output;
    EXPECT_EQ("keloguard: added the user bob with no roles.\n", output);
    EXPECT_EQ(0, guard::checkPassword("alice", "alice-pw"));
    EXPECT_EQ(0, guard::checkPassword("bob", "bob-pw"));
    std::vector<guard::Role> roles;
    ASSERT_EQ(0, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(2u, roles.size());
    EXPECT_EQ("/Other", roles[1].consumer);
    EXPECT_EQ(std::string::npos, testing_util::readFile(usersFile()).find("alice-pw"));

    struct Case {
        std::vector<std::string> args;
        std::string input;
        const char* says;
    } refused[] = {
        {{"add-user", "alice"}, "other-pw\n", "already"},
        {{"add-user", "carol"}, "\n", "no password"},
        {{"add-user", "car ol"}, "pw\n", "user name"},
        {{"add-user", "carol", "0=/C"}, "pw\n", "role"},
        {{"add-user"}, "", "Usage"},
        {{"remove-user"}, "", "Usage"},
        {{"remove-user", "alice", "bob"}, "", "Usage"},
        {{"list-users", "alice"}, "", "Usage"},
        {{"remove-user", "nobody"}, "", "not in"},
        {{"adduser", "carol"}, "pw\n", "unknown command or wrong arguments: adduser"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(1, run(c.args, c.input, output)) << c.says;
        EXPECT_NE(std::string::npos, output.find(c.says)) << output;
    }
    EXPECT_EQ(0, guard::checkPassword("alice", "alice-pw"));

    ASSERT_EQ(0, ::chmod(usersFile().c_str(), 0644));
    EXPECT_EQ(1, run({"add-user", "carol"}, "pw\n", output));
    EXPECT_NE(std::string::npos, output.find("mode 0600")) << output;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list-users"},
                                                 std::vector<std::string>{"remove-user", "bob"}}) {
        EXPECT_EQ(1, run(args, "", output)) << args[0];
        EXPECT_NE(std::string::npos, output.find("group or others")) << output;
    }
}

// The users in file order with their roles; a removed one loses its roles
// and its password, the others and the file's comment stay.
TEST_F(KeloGuardTest, ListAndRemoveUsers) {
    std::string output;
    ASSERT_EQ(0, run({"init-admin"}, "", output)) << output;
    ASSERT_EQ(0, run({"add-user", "alice", "2=/A"}, "alice-pw\n", output)) << output;
    ASSERT_EQ(0, run({"add-user", "bob", "3=/B", "3=/C"}, "bob-pw\n", output)) << output;
    ASSERT_EQ(0, run({"list-users"}, "", output));
    EXPECT_EQ("Admin with the roles 1=\nalice with the roles 2=/A\nbob with the roles 3=/B,3=/C\n", output);

    const std::string before = testing_util::readFile(usersFile());
    ASSERT_EQ(0, run({"remove-user", "alice"}, "", output)) << output;
    EXPECT_EQ("keloguard: removed the user alice.\n", output);
    EXPECT_EQ(0600u, usersFileMode());
    EXPECT_EQ(0600u, modeOf(dir_.file("conf/users.xml")));
    std::vector<guard::Role> roles{guard::Role{9, "stale"}};
    EXPECT_EQ(0, guard::rolesOfUser("alice", roles));
    EXPECT_TRUE(roles.empty());
    EXPECT_NE(0, guard::checkPassword("alice", "alice-pw"));
    EXPECT_EQ(0, guard::checkPassword("bob", "bob-pw"));
    const std::string after = testing_util::readFile(usersFile());
    std::string expected = before;
    const size_t line = expected.find("\nalice:");
    ASSERT_NE(std::string::npos, line);
    expected.erase(line + 1, expected.find('\n', line + 1) - line);
    EXPECT_EQ(expected, after);
    ASSERT_EQ(0, run({"list-users"}, "", output));
    EXPECT_EQ("Admin with the roles 1=\nbob with the roles 3=/B,3=/C\n", output);

    // Gone is gone: a second removal fails, and the name can be added anew.
    EXPECT_EQ(1, run({"remove-user", "alice"}, "", output));
    EXPECT_NE(std::string::npos, output.find("user alice is not in")) << output;
    ASSERT_EQ(0, run({"add-user", "alice"}, "new-pw\n", output)) << output;
    EXPECT_EQ(0, guard::checkPassword("alice", "new-pw"));
}

}  // namespace
