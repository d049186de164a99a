// The process's own service driver, run in the test process against the
// test's end of the instance protocol on loopback.
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "testing/RunInChild.h"
#include "testing/ScopedEnv.h"
#include "SDK/base/driver/ServiceDriver.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "SDK/base/driver/TepHandler.h"
#include "testing/TestInstanceManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using kelo::ServiceDriver;
using testing_util::TestInstanceManager;

// The same tests run under AddressSanitizer in a program of their own.
#ifdef SERVICE_TESTS_UNDER_ASAN
#define LIFE_TEST(name) TEST(ServiceDriverLifeAsanTest, name)
#else
#define LIFE_TEST(name) TEST(ServiceDriverLifeTest, name)
#endif

namespace {

class RecordingContainer : public kelo::IVersionedServiceContainer2 {
public:
    int32_t supportsInterface(const char*) override { return 0; }
    int32_t initialize() override { return note("initialize"); }
    int32_t deregister() override { return note("deregister"); }
    int32_t loadService(const char*) override { return note("loadService"); }
    int32_t unloadService() override { return note("unloadService"); }
    int32_t createService(kelo::IServiceContext*) override { return note("createService"); }
    int32_t destroyService() override { return note("destroyService"); }
    int32_t sessionEnter(kelo::ISessionContext*) override { return note("sessionEnter"); }
    int32_t sessionLeave(kelo::ISessionContext*) override { return note("sessionLeave"); }
    int32_t invoke(kelo::ITaskContext*) override { return note("invoke"); }
    int32_t sessionUpdate(kelo::ISessionContext*) override { return note("sessionUpdate"); }
    int32_t interruptService(kelo::IServiceContext*) override { return note("interruptService"); }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    int32_t note(const char* call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
        return 0;
    }
    std::mutex lock_;
    std::vector<std::string> calls_;
};

// The thread's last exception's description (taken).
std::string lastDescription() {
    kelo::IException* exception = nullptr;
    keloGetException(&exception);
    if (!exception) return "<none>";
    const char* text = nullptr;
    exception->getDescription(&text);
    std::string description = text ? text : "";
    exception->Release();
    return description;
}

// One whole life of the driver: connected, registered, one Unload answered,
// deregistered; run has ended when it returns.
void runOnce(TestInstanceManager& manager, RecordingContainer& container) {
    ServiceDriver* driver = ServiceDriver::instance();
    ASSERT_EQ(0, driver->initialize(0));
    ASSERT_TRUE(manager.accept());
    std::future<int32_t> run = std::async(std::launch::async, [&] {
        const int32_t result = driver->run(&container, nullptr, 0);
        lastDescription();
        return result;
    });
    si::RegisterSi registration;
    ASSERT_TRUE(manager.readRegistration(registration));
    si::BasicServiceRequest unload(30);
    std::unique_ptr<si::BasicServiceResponse> answer = manager.call(unload, si::OP_UNLOAD);
    ASSERT_TRUE(answer);
    si::BasicServiceRequest deregister(30);
    ASSERT_TRUE(manager.send(deregister, si::OP_DEREGISTER));
    EXPECT_EQ(kelo::KELO_E_SERVICE_ENDED, run.get());
    EXPECT_TRUE(manager.waitForClose());
}

LIFE_TEST(OneDriverFromStartToEnd) {
    testing_util::runInChild([] {
        TestInstanceManager manager;
        testing_util::ScopedEnv port("__TEP_LISTENPORT_", std::to_string(manager.port()).c_str());
        // Before any container, stop changes nothing.
        EXPECT_EQ(0, ServiceDriver::instance()->stop());

        // The entry point hands out the driver with its interfaces.
        kelo::IObjectUnknown* unknown = nullptr;
        ASSERT_EQ(0, keloGetServiceDriver(&unknown));
        void* second = nullptr;
        ASSERT_EQ(0, unknown->QueryInterface(kelo::IID_IServiceDriver2, &second));
        EXPECT_EQ(static_cast<kelo::IServiceDriver2*>(ServiceDriver::instance()), second);
        static_cast<kelo::IServiceDriver2*>(second)->Release();
        void* other = nullptr;
        EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, unknown->QueryInterface(kelo::IID_ITaskContext, &other));
        EXPECT_EQ(std::string("Interface not supported - ") + kelo::IID_ITaskContext, lastDescription());
        unknown->Release();

        RecordingContainer container;
        runOnce(manager, container);
        EXPECT_EQ((std::vector<std::string>{"initialize", "unloadService", "deregister"}), container.calls());

        // A second life of the same driver goes the same way.
        RecordingContainer again;
        runOnce(manager, again);
        EXPECT_EQ((std::vector<std::string>{"initialize", "unloadService", "deregister"}), again.calls());
    });
}

// Run under AddressSanitizer too: a request the ended worker can no longer
// take is freed once, by the decoder, and never by the reader.
LIFE_TEST(FramesThatCannotBeQueuedAreFreedOnce) {
    testing_util::runInChild([] {
        TestInstanceManager manager;
        testing_util::ScopedEnv port("__TEP_LISTENPORT_", std::to_string(manager.port()).c_str());
        RecordingContainer container;
        runOnce(manager, container);

        si::TepHandler handler(*ServiceDriver::instance());
        ASSERT_EQ(0, handler.connect(static_cast<uint32_t>(manager.port())));
        ASSERT_TRUE(manager.accept());
        ACE_Message_Block* input = new ACE_Message_Block(4096);
        input->wr_ptr(4096);
        si::InvokeServiceRequest invoke(7, 12, input, 30);
        ASSERT_TRUE(manager.send(invoke, si::OP_INVOKE));
        input->release();
        EXPECT_EQ(-1, handler.handleInput());
        si::BindServiceRequest bind(7, nullptr, 30);
        ASSERT_TRUE(manager.send(bind, si::OP_BIND));
        EXPECT_EQ(-1, handler.handleInput());
        // The peer's end closes: the read ends the same way.
        manager.closeConnection();
        EXPECT_EQ(-1, handler.handleInput());
        EXPECT_EQ((std::vector<std::string>{"initialize", "unloadService", "deregister"}), container.calls());
    });
}

// The listener the instance manager once let its service processes inherit
// is closed when the driver is made; any other descriptor the variable names
// stays open.
LIFE_TEST(InheritedListenerIsClosedWhenTheDriverIsMade) {
    testing_util::runInChild([] {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GT(listener, 2);
        testing_util::ScopedEnv handle("__TEP_LISTENPORT_HANDLE_", std::to_string(listener).c_str());
        ServiceDriver::instance();
        EXPECT_EQ(-1, ::fcntl(listener, F_GETFD));
    });
}

LIFE_TEST(InheritedHandleThatIsNoSocketStaysOpen) {
    testing_util::runInChild([] {
        FILE* file = std::tmpfile();
        ASSERT_NE(nullptr, file);
        testing_util::ScopedEnv handle("__TEP_LISTENPORT_HANDLE_", std::to_string(fileno(file)).c_str());
        ServiceDriver::instance();
        EXPECT_NE(-1, ::fcntl(fileno(file), F_GETFD));
        std::fclose(file);
    });
}

}  // namespace
