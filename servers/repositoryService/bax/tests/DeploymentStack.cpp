#include "servers/repositoryService/bax/tests/DeploymentStack.h"

#include "interfaces/repository/DplStatusList.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"

#include <sys/stat.h>

namespace bax_test {

const char* const HOST_TYPE = "Linux64";

void DeploymentStackTest::SetUp() {
    BaxStackTest::SetUp();
    if (!testing_util::FakeRud::loaded()) GTEST_SKIP() << "needs the fake orchestration library";
    for (const char* user : {"admin", "alice", "bob"})
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home, user, std::string("pw-") + user));
    rud.script("roles admin 1:");
    rud.script("roles alice 2:/A");
    rud.script("roles bob 2:/B");
    rud.script("hostgroup InternalResourceGroup hosta hostb hostc hostd hoste hostf hostg");
    rud.script("hostgroup RG1 hosta hostb hostc hostd hoste hostf");
    ::mkdir(store.c_str(), 0700);
    const int port = testing_util::freeLoopbackPort();
    url = "127.0.0.1:" + std::to_string(port);
    std::map<std::string, std::string> env = extraEnvironment();
    env.emplace("BAX_AUDIT_LOG", "ON");
    start({"-p", std::to_string(port), "-d", store}, env);
    ASSERT_TRUE(waitStarted()) << readFile(errors);
}

void DeploymentStackTest::TearDown() {
    if (bax && testing_util::processRuns(bax->pid())) {
        EXPECT_EQ(0, stop());
    }
}

DeployPtr DeploymentStackTest::connected() {
    DeployPtr client(new testing_util::DeploymentClient());
    EXPECT_EQ(0, client->connect(url));
    return client;
}

DeployPtr DeploymentStackTest::loggedOn(const std::string& user, const std::string& consumer) {
    DeployPtr client = connected();
    std::string token, answered;
    EXPECT_EQ(0, guard::makeToken(user, "pw-" + user, token));
    EXPECT_EQ(0, client->logon(token, consumer, &answered));
    EXPECT_EQ(user, answered);
    return client;
}

int32_t DeploymentStackTest::upload(testing_util::DeploymentClient& client, const std::string& name,
                                   const std::string& type, const std::string& file, const std::string& bytes) {
    return client.addPackage(name, type, file, bytes, 1);
}

std::vector<std::string> DeploymentStackTest::states(testing_util::DeploymentClient& client,
                                                     const std::string& package, int32_t filter) {
    std::unique_ptr<DplStatusList> list;
    EXPECT_EQ(0, client.getPackageStatus(package, filter, list));
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        const DplStatusEntry* entry = list->getEntry(i);
        std::string line = std::string(entry->hostName.c_str()) + " " + std::to_string(entry->state);
        if (entry->text.length()) line += std::string(" ") + entry->text.c_str();
        out.push_back(line);
    }
    return out;
}

void DeploymentStackTest::grant(const std::string& consumer, const std::vector<std::string>& hosts) {
    std::string line = "fire BAXDEPLOY_" + consumer + " addResource a1 " + consumer;
    for (const std::string& host : hosts) {
        const size_t colon = host.find(':');
        line += " " + host.substr(0, colon) + ":1:type=" + (colon == std::string::npos ? HOST_TYPE : host.substr(colon + 1));
    }
    rud.script(line);
}

std::string DeploymentStackTest::auditText() const {
    return readFile(stack.file("audits/repositoryservice.audit.log"));
}

bool DeploymentStackTest::audited(const std::string& record, int timeoutMs) const {
    return eventually([&] { return auditText().find(record) != std::string::npos; }, timeoutMs);
}

size_t DeploymentStackTest::auditCount(const std::string& record) const {
    const std::string all = auditText();
    size_t count = 0;
    for (size_t at = all.find(record); at != std::string::npos; at = all.find(record, at + 1)) ++count;
    return count;
}

std::vector<std::string> DeploymentStackTest::releasedHosts() const {
    std::vector<std::string> hosts;
    for (const testing_util::FakeRudCall& call : rud.calls("rud_release"))
        for (const std::string& host : call.all("host")) hosts.push_back(host.substr(0, host.find(':')));
    return hosts;
}

}  // namespace bax_test
