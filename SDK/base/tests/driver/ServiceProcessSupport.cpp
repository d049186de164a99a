#include "SDK/base/tests/driver/ServiceProcessSupport.h"

#include "testing/ByteText.h"
#include "testing/Eventually.h"
#include "base/VorErrorInfo.h"

#include <sstream>

bool ServiceProcess::start(const std::vector<std::string>& options) {
    launch(options, {{"__TEP_LISTENPORT_", std::to_string(manager_.port())}});
    si::RegisterSi registration;
    return manager_.accept() && manager_.readRegistration(registration);
}

void ServiceProcess::launch(const std::vector<std::string>& options, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv{SAMPLE_SERVICE, "--trace", traceFile_};
    argv.insert(argv.end(), options.begin(), options.end());
    process_.reset(new testing_util::ChildProcess(argv, env, dir_.path(), dir_.file("output")));
}

std::vector<std::string> ServiceProcess::traceLines() const {
    std::vector<std::string> lines;
    if (!testing_util::fileExists(traceFile_)) return lines;
    std::istringstream text(testing_util::readFile(traceFile_));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

bool ServiceProcess::waitForTrace(const std::string& start, int timeoutMs) const {
    return testing_util::eventually(
        [&] {
            for (const std::string& line : traceLines())
                if (line.rfind(start, 0) == 0) return true;
            return false;
        },
        timeoutMs);
}

std::string ServiceProcess::output() const {
    const std::string path = dir_.file("output");
    return testing_util::fileExists(path) ? testing_util::readFile(path) : std::string();
}

std::unique_ptr<si::BasicServiceResponse> ServiceProcess::create(bool withAttributes) {
    VorApplicationAttributes attributes("app", "consumer", "/deploy", "/logs");
    si::CreateServiceRequest request("svc", 30, withAttributes ? &attributes : nullptr);
    return manager_.call(request, si::OP_CREATE);
}

std::unique_ptr<si::BasicServiceResponse> ServiceProcess::bind(uint32_t sessionId, const std::string& commonData) {
    ACE_Message_Block* data = commonData.empty() ? nullptr : blockOf(commonData);
    si::BindServiceRequest request(sessionId, data, 30);
    std::unique_ptr<si::BasicServiceResponse> answer = manager_.call(request, si::OP_BIND);
    if (data) data->release();
    return answer;
}

std::unique_ptr<si::BasicServiceResponse> ServiceProcess::invoke(uint32_t sessionId, uint32_t taskId,
                                                                 const std::string& input,
                                                                 testing_util::TestInstanceManager::Message* raw) {
    ACE_Message_Block* data = input.empty() ? nullptr : blockOf(input);
    si::InvokeServiceRequest request(sessionId, taskId, data, 30);
    std::unique_ptr<si::BasicServiceResponse> answer = manager_.call(request, si::OP_INVOKE, raw);
    if (data) data->release();
    return answer;
}

ACE_Message_Block* blockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

std::string octetsOf(const ACE_Message_Block* block) { return block ? testing_util::bytesOf(block) : "<none>"; }

uint32_t errorCodeOf(const si::BasicServiceResponse& answer) {
    return answer.getError() ? static_cast<uint32_t>(answer.getError()->getCode()) : 0;
}
