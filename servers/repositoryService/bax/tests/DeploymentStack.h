#ifndef BAX_TESTS_DEPLOYMENTSTACK_H
#define BAX_TESTS_DEPLOYMENTSTACK_H

#include "servers/repositoryService/bax/tests/BaxStack.h"
#include "testing/deployclient/DeploymentClient.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A real bax with users of the default security plug-in (admin, alice of /A, bob
// of /B), the hosts hosta to hostg in "InternalResourceGroup" and hosta to
// hostf in "RG1" of the fake orchestration library, and deployment clients.
namespace bax_test {

struct DestroyClient {
    void operator()(testing_util::DeploymentClient* client) const { client->destroy(); }
};
typedef std::unique_ptr<testing_util::DeploymentClient, DestroyClient> DeployPtr;

// The host type our agent reports.
extern const char* const HOST_TYPE;

class DeploymentStackTest : public BaxStackTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Extra environment of bax.
    virtual std::map<std::string, std::string> extraEnvironment() const { return {}; }

    DeployPtr connected();
    DeployPtr loggedOn(const std::string& user, const std::string& consumer);
    // One chunk with flag 1.
    int32_t upload(testing_util::DeploymentClient& client, const std::string& name, const std::string& type,
                   const std::string& file, const std::string& bytes);
    // "<host> <state>[ <text>]" of each status entry, in list order.
    std::vector<std::string> states(testing_util::DeploymentClient& client, const std::string& package,
                                    int32_t filter);
    // Grants one slot on each host (hosts given as "host" or "host:type").
    void grant(const std::string& consumer, const std::vector<std::string>& hosts);
    std::string auditText() const;
    bool audited(const std::string& record, int timeoutMs = 10000) const;
    size_t auditCount(const std::string& record) const;
    // The hosts given back to the orchestration layer so far, in order.
    std::vector<std::string> releasedHosts() const;

    std::string store = stack.file("store");
    std::string url;
};

}  // namespace bax_test

#endif
