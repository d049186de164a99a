#ifndef SDK_BASE_TESTS_SERVICEPROCESSSUPPORT_H
#define SDK_BASE_TESTS_SERVICEPROCESSSUPPORT_H

#include "testing/ChildProcess.h"
#include "testing/SampleServiceInput.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "testing/TempDir.h"
#include "testing/TestInstanceManager.h"

#include <ace/Message_Block.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The sample service in a process of its own against the test's end of the
// instance protocol: started, connected and registered by start.
class ServiceProcess {
public:
    // Starts the sample with the options; false when it did not connect and register.
    bool start(const std::vector<std::string>& options = {});
    // Starts it with the environment as given (nothing is waited for).
    void launch(const std::vector<std::string>& options, const std::map<std::string, std::string>& env);

    testing_util::TestInstanceManager& manager() { return manager_; }
    const std::string& traceFile() const { return traceFile_; }
    std::vector<std::string> traceLines() const;
    // Waits until a trace line starts with the text; false when none did in time.
    bool waitForTrace(const std::string& start, int timeoutMs = 30000) const;
    std::string output() const;
    // The process's exit status (-1 when it did not end in time).
    int wait(int timeoutMs = 30000) { return process_->wait(timeoutMs); }
    pid_t pid() const { return process_->pid(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Create (service "svc", with or without application texts), Bind and the answers' checks.
    std::unique_ptr<si::BasicServiceResponse> create(bool withAttributes = true);
    std::unique_ptr<si::BasicServiceResponse> bind(uint32_t sessionId, const std::string& commonData);
    std::unique_ptr<si::BasicServiceResponse> invoke(uint32_t sessionId, uint32_t taskId, const std::string& input,
                                                     testing_util::TestInstanceManager::Message* raw = nullptr);

private:
    testing_util::TempDir dir_;
    testing_util::TestInstanceManager manager_;
    std::string traceFile_ = dir_.file("trace");
    std::unique_ptr<testing_util::ChildProcess> process_;
};

// A new block holding the octets; the caller releases it.
ACE_Message_Block* blockOf(const std::string& octets);
// The octets of a block chain; "<none>" for null.
std::string octetsOf(const ACE_Message_Block* block);
// The error code an answer carries; 0 for none.
uint32_t errorCodeOf(const si::BasicServiceResponse& answer);

#endif
