#ifndef SERVERS_TEP_DAEMON_TESTS_INSTANCETESTSUPPORT_H
#define SERVERS_TEP_DAEMON_TESTS_INSTANCETESTSUPPORT_H

#include "testing/EventFile.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "testing/TempDir.h"
#include "testing/TepDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The service instances of these tests are real: their brokers run the
// instance states over BasicSiAdaptors that start the sample service (or
// the registrar). The program runs as an instance manager whose manager
// link is a LinkDouble that records every result, and whose brokers record
// every command queued to them; the system events go to an event file
// (InstanceTestSupport.cpp).
namespace instance_test {

// One command as a broker was given it.
struct Queued {
    uint32_t kind;
    uint32_t sessionId;
};

// A broker that records every command handed to it through the service
// manager (the follow-ups of the error handling) and runs none of them but
// DeallocateService (the broker's own release); the test's own requests go
// straight to its queue with submit.
class RecordingBroker : public tep::ServiceBroker {
public:
    RecordingBroker(const ACE_CString& key, uint32_t brokerCount, tep::IBrokerOwner& owner)
        : tep::ServiceBroker(key, brokerCount, owner) {}

    int32_t handleOrkRequest(tep::Command* command) override;
    // Queued for the broker thread; the test fails unless it is taken.
    void submit(tep::Command* command);
    std::vector<Queued> queued() const;
    size_t queuedOfKind(uint32_t kind) const;

private:
    mutable std::mutex lock_;
    std::vector<Queued> queued_;
};

testing_util::LinkDouble& link();
const testing_util::EventFile& events();

const std::string SAMPLE = SAMPLE_SERVICE;
const std::string REGISTRAR = SI_REGISTRAR;

// A service definition of service "svc" for resource LINUX with the start
// command and, when given, the Control section's content.
std::string serviceDefinition(const std::string& startCmd, const std::string& control = "");
// The sample service tracing into the file, with more options when given.
std::string sampleCommand(const std::string& traceFile, const std::string& options = "");
// AllocateService of application "app" with the definition.
tep::Command* allocateCommand(const std::string& definition);
// EnqueueTask of the session with a sample service input of the command text.
tep::Command* taskCommand(uint32_t session, uint32_t taskId, const std::string& command);
// UpdateSession of the session numbered n.
tep::Command* updateCommand(uint32_t session, uint32_t n);

// A new broker of the service manager, opened, in its Construction state.
RecordingBroker& newBroker();
// The lines of a trace file whose first word is the call.
std::vector<std::string> traceOf(const std::string& file, const std::string& call);

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Submits the command and waits for the link's next result; false when
    // none came in time.
    bool run(RecordingBroker& broker, tep::Command* command, int timeoutMs = 60000);
    // The results the link received since the test began.
    std::vector<testing_util::LinkResult> results() const;

    testing_util::TempDir dir_;
};

}  // namespace instance_test

#endif
