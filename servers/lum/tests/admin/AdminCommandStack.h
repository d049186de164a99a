#ifndef SERVERS_LUM_TESTS_ADMINCOMMANDSTACK_H
#define SERVERS_LUM_TESTS_ADMINCOMMANDSTACK_H

#include "servers/lum/tests/AdminRequests.h"
#include "testing/fakerepository/FakeRepository.h"
#include "servers/lum/tests/LumStack.h"
#include "testing/testork/TestOrkProcess.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A real lum answering administration requests: the users "admin" (cluster
// administrator), "ylead" (a role on consumer /Y only) and "nobody" (no
// role); the fake repository as BAX_DEPLOY; the audit file in audits/.
namespace lum_test {

class AdminCommandStack : public LumStackTest {
protected:
    void SetUp() override;
    void startDirector(std::map<std::string, std::string> env = {});

    // One request, its whole answer.
    std::string ask(const std::string& body, const std::string& user = "admin", const std::string& version = "/v3",
                    bool soap12 = false);
    std::string post(const std::string& body, const std::string& user = "admin", const std::string& version = "/v3",
                     bool soap12 = false);
    // A profile of that application and consumer; a managed one is started
    // with the test session manager.
    // keloExtra goes into the KELO element after the ORK element.
    std::string profile(const std::string& name, const std::string& consumer, bool preStart = false,
                        bool managed = false, const std::string& keloExtra = "");
    std::string registerBody(const std::string& profileText, bool force);
    // Registers the profile and expects the answer "enabled", orkPid 0.
    void registerApp(const std::string& name, const std::string& consumer, bool preStart = false,
                     bool managed = false);
    // Registers the application managed and pre-started and runs its
    // session manager as the director starts it (running once it returns);
    // nullptr on failure.
    std::unique_ptr<testing_util::TestOrkProcess> runSessionManager(const std::string& name,
                                                                    const std::string& consumer);
    // The file of the application's profile in that status folder exists.
    bool storedAs(const std::string& status, const std::string& name) const;
    // The audit file's lines.
    std::vector<std::string> auditLines() const;
    // Waits for that many audit lines.
    bool waitAudit(size_t count) const;
    // The audit record's text without its time stamp.
    static std::string auditText(const std::string& line);

    testing_util::FakeRepository repository;
    int adminPort = 0;
    std::string records = stack.file("records");
    std::string audits = stack.file("audits");
    std::string auditFile = stack.file("audits/application.audit.log");
    std::map<std::string, std::string> passwords = {{"admin", "admin-pw"}, {"ylead", "ylead-pw"},
                                                    {"nobody", "nobody-pw"}};
    // The ork id of the last session manager started by runSessionManager.
    std::string orkId;
    size_t containersStarted = 0;
};

}  // namespace lum_test

#endif
