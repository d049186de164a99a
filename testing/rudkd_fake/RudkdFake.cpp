#include "testing/rudkd_fake/RudkdFake.h"

#include "testing/Eventually.h"

#include <arpa/inet.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace testing_util {

RudkdFake::RudkdFake(const std::string& script, Options options) : options_(std::move(options)) {
    setScript(script);
    writeFile(dir_.file("log"), "");
    start();
}

RudkdFake::~RudkdFake() { stop(); }

void RudkdFake::start() {
    const std::string output = dir_.file("out." + std::to_string(++generation_));
    std::vector<std::string> argv{KELO_RUDKD_FAKE_PROGRAM, "--script", dir_.file("script"), "--log", dir_.file("log"),
                                  "--address", options_.address, "--port", std::to_string(port_ ? port_ : options_.port)};
    if (!options_.tlsCert.empty()) {
        argv.push_back("--tls");
        argv.push_back(options_.tlsCert);
        argv.push_back(options_.tlsKey);
    }
    if (!options_.pluginPath.empty()) {
        argv.push_back("--plugin");
        argv.push_back(options_.pluginPath);
        argv.push_back("--plugin-conf");
        argv.push_back(options_.pluginConf);
    }
    process_.reset(new ChildProcess(argv, options_.env, "", output));
    std::string text;
    const bool ready = eventually([&] {
        text = fileExists(output) ? readFile(output) : "";
        return text.find('\n') != std::string::npos;
    });
    if (!ready || text.compare(0, 5, "port ") != 0) throw std::runtime_error("rudkd_fake did not start: " + text);
    port_ = std::stoi(text.substr(5));
}

void RudkdFake::setScript(const std::string& script) {
    // Written whole under another name first: the fake never reads half a script.
    writeFile(dir_.file("script.new"), script);
    if (std::rename(dir_.file("script.new").c_str(), dir_.file("script").c_str()) != 0)
        throw std::runtime_error("cannot write the rudkd_fake script");
}

std::vector<std::string> RudkdFake::hexLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(dir_.file("log")));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<RudkdMessage> RudkdFake::messages() const {
    std::vector<RudkdMessage> found;
    for (const std::string& line : hexLines()) {
        const std::string bytes = bytesOfHex(line);
        if (bytes.size() < 28) continue;
        RudkdMessage message;
        for (int i = 0; i < 7; ++i) {
            uint32_t network;
            std::memcpy(&network, bytes.data() + 4 * i, 4);
            message.words[i] = static_cast<int32_t>(ntohl(network));
        }
        message.body = bytes.substr(28);
        found.push_back(message);
    }
    return found;
}

std::vector<RudkdMessage> RudkdFake::messages(int opCode) const {
    std::vector<RudkdMessage> found;
    for (const RudkdMessage& message : messages())
        if (message.opCode() == opCode) found.push_back(message);
    return found;
}

bool RudkdFake::waitMessages(int opCode, size_t count, int timeoutMs) const {
    return eventually([&] { return messages(opCode).size() >= count; }, timeoutMs);
}

void RudkdFake::stop() {
    if (!process_) return;
    process_->stop();
    process_.reset();
}

void RudkdFake::restart(const std::string& script) {
    stop();
    setScript(script);
    start();
}

}  // namespace testing_util
