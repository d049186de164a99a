#ifndef SERVERS_TEP_DAEMON_TESTS_BROKERTESTSUPPORT_H
#define SERVERS_TEP_DAEMON_TESTS_BROKERTESTSUPPORT_H

#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "testing/TepDoubles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The broker tests run as an instance manager whose event loop runs on a
// thread of its own for the whole program (BrokerTestEnvironment.cpp) and
// whose manager link is a LinkDouble.
namespace tep_test {

testing_util::LinkDouble& link();

tep::ServiceManager& manager();

std::string text(const ACE_CString& value);

// A one-way gate: wait blocks until open.
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A broker of the service manager in a state double over its own adaptor double.
struct Instance {
    tep::ServiceBroker* broker = nullptr;
    std::string key;
    testing_util::AdaptorDouble adaptor;
    std::unique_ptr<testing_util::StateDouble> state;
};

class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Releases every broker the test made.
    void TearDown() override;

    Instance& newInstance();
    // Queued through the service manager under the instance's key; the test
    // fails unless the broker accepts it.
    void queue(Instance& instance, tep::Command* command);
    // AllocateService, and its result.
    void allocate(Instance& instance);
    // BindService of the session, and its result.
    void bind(Instance& instance, uint32_t session, const std::string& commonData = "cd");

    std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace tep_test

#endif
