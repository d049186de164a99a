#include "servers/tep/daemon/tests/BrokerTestSupport.h"

#include "base/KeloI18n.h"
#include "common/xml/VorXmlUtil.h"

#include <cstdlib>
#include <thread>

using testing_util::LinkDouble;

namespace tep_test {

namespace {

// What the instance manager does at start, with its event loop on a thread
// of its own; ended and cleaned up after the last test.
class BrokerTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("KELO_HOME", "/k", 1);
        VorXmlUtil::initialize();
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        manager().setOrkHandler(&link());
        ASSERT_EQ(0, manager().init("tep-test", "tranzo:TCPIPv4||127.0.0.1:1", "/k/4.0/linux/bin/tep"));
        loop_ = std::thread([] { manager().run(); });
    }
    void TearDown() override {
        manager().shutdown(0);
        loop_.join();
        manager().fini();
        manager().setOrkHandler(nullptr);
    }

private:
    std::thread loop_;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerTestEnvironment);

}  // namespace

LinkDouble& link() {
    static LinkDouble* double_ = new LinkDouble();
    return *double_;
}

tep::ServiceManager& manager() {
    return *tep::ServiceManager::instance();
}

std::string text(const ACE_CString& value) {
    return std::string(value.c_str(), value.length());
}

void Gate::open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    opened_.notify_all();
}

void Gate::wait() {
    std::unique_lock<std::mutex> guard(lock_);
    opened_.wait(guard, [this] { return open_; });
}

void BrokerTest::SetUp() {
    link().clear();
}

void BrokerTest::TearDown() {
    for (auto& instance : instances_)
        instance->broker->release();
    instances_.clear();
}

Instance& BrokerTest::newInstance() {
    std::unique_ptr<Instance> instance(new Instance());
    instance->broker = manager().getServiceBroker("");
    EXPECT_NE(nullptr, instance->broker);
    instance->key = text(instance->broker->getKey());
    instance->state.reset(new testing_util::StateDouble(instance->broker, &instance->adaptor));
    instance->broker->setServiceState(instance->state.get());
    instances_.push_back(std::move(instance));
    return *instances_.back();
}

void BrokerTest::queue(Instance& instance, tep::Command* command) {
    const int32_t result = manager().handleOrkRequest(instance.key.c_str(), command);
    EXPECT_EQ(0, result) << command->getName();
    if (result != 0) delete command;
}

void BrokerTest::allocate(Instance& instance) {
    const size_t before = link().resultsOfKind(tep::CommandResp::Allocation).size();
    queue(instance, testing_util::allocateCommand());
    ASSERT_TRUE(link().waitForKind(tep::CommandResp::Allocation, before + 1));
}

void BrokerTest::bind(Instance& instance, uint32_t session, const std::string& commonData) {
    const size_t before = link().resultsOfKind(tep::CommandResp::Bind).size();
    queue(instance, testing_util::bindCommand(session, commonData));
    ASSERT_TRUE(link().waitForKind(tep::CommandResp::Bind, before + 1));
}

}  // namespace tep_test
