#include "testing/fakelim/FakeLim.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"

#include <sstream>
#include <stdexcept>

namespace testing_util {

FakeLim::FakeLim(const std::string& script) : FakeLim(script, "127.0.0.1", 0) {}

FakeLim::FakeLim(const std::string& script, const std::string& address, int port)
    : address_(address), port_(port ? port : freeLoopbackPort()) {
    setScript(script);
    start();
}

void FakeLim::start() {
    const std::string port = std::to_string(port_);
    process_.reset(new ChildProcess({KELO_FAKELIM_PROGRAM, "--udp", port, "--tcp", port, "--script",
                                     dir_.file("script"), "--log", dir_.file("log"), "--addr", address_}));
    if (!eventually([this] { return readFile(dir_.file("log")).find("ready") != std::string::npos; }))
        throw std::runtime_error("fakelim did not start");
}

void FakeLim::setScript(const std::string& script) {
    // Written whole under another name first: the daemon never reads half a script.
    writeFile(dir_.file("script.new"), script);
    if (std::rename(dir_.file("script.new").c_str(), dir_.file("script").c_str()) != 0)
        throw std::runtime_error("cannot write the fakelim script");
}

std::vector<LimRequest> FakeLim::requests() const {
    std::vector<LimRequest> found;
    std::istringstream lines(fileExists(dir_.file("log")) ? readFile(dir_.file("log")) : "");
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        LimRequest request;
        std::string word;
        if (!(words >> request.transport) || (request.transport != "udp" && request.transport != "tcp")) continue;
        while (words >> word) {
            const std::string::size_type equals = word.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            if (key == "op") request.opCode = std::stoi(value);
            else if (key == "ref") request.refCode = static_cast<unsigned>(std::stoul(value));
            else if (key == "version") request.version = std::stoi(value);
            else if (key == "conn") request.connection = std::stoi(value);
            else if (key == "flags") request.flags = static_cast<unsigned>(std::stoul(value));
            else if (key == "body")
                for (size_t i = 0; i + 1 < value.size(); i += 2)
                    request.body.push_back(static_cast<unsigned char>(std::stoul(value.substr(i, 2), nullptr, 16)));
        }
        found.push_back(request);
    }
    return found;
}

bool FakeLim::waitRequests(size_t count, int timeoutMs) const {
    return eventually([&] { return requests().size() >= count; }, timeoutMs);
}

}  // namespace testing_util

namespace testing_util {

std::vector<int> FakeLim::closedConnections() const {
    std::vector<int> closed;
    std::istringstream lines(fileExists(dir_.file("log")) ? readFile(dir_.file("log")) : "");
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("closed conn=", 0) == 0) closed.push_back(std::stoi(line.substr(12)));
    return closed;
}

}  // namespace testing_util
