/*
 * Puts users into a stack folder by running the keloguard program as a child process, and writes
 * the two-line file that holds a client's credential. Both tool runs count as successful only when
 * the wait of up to 30 seconds gives 0.
 */
#include "testing/GuardUsers.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <sys/stat.h>

namespace testing_util {

bool addGuardUser(const std::string& keloguard, const std::string& keloHome, const std::string& user,
                  const std::string& password, const std::vector<std::string>& roles) {
    ::mkdir((keloHome + "/conf").c_str(), 0700);
    std::vector<std::string> argv = {keloguard, "add-user", user};
    argv.insert(argv.end(), roles.begin(), roles.end());
    ChildProcess tool(argv, {{"KELO_HOME", keloHome}});
    // The password goes in as a line of standard input, so it doesn't show in the process's
    // argument list.
    tool.writeInput(password + "\n");
    tool.closeInput();
    return tool.wait(30000) == 0;
}

bool layOutGuardUsers(const std::string& keloguard, const std::string& keloHome) {
    ::mkdir((keloHome + "/conf").c_str(), 0700);
    ChildProcess tool({keloguard, "init-admin"}, {{"KELO_HOME", keloHome}}, "", "/dev/null");
    tool.closeInput();
    return tool.wait(30000) == 0;
}

void writeClientCredential(const std::string& path, const std::string& user, const std::string& password) {
    writeFile(path, user + "\n" + password + "\n");
    ::chmod(path.c_str(), 0600);
}

}  // namespace testing_util
