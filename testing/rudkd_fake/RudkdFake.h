#ifndef TESTING_RUDKD_FAKE_H
#define TESTING_RUDKD_FAKE_H

// Runs the fake orchestration kernel daemon (rudkd_fake.cpp documents its
// script) as a real process on a loopback address and reads back the
// messages it received. The process stops when the object goes; restart()
// starts it again on the same address and port.

#include "testing/ChildProcess.h"
#include "testing/HexText.h"
#include "testing/TempDir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_util {

struct RudkdMessage {
    int32_t words[7] = {};  // the header
    std::string body;       // raw bytes
    int opCode() const { return words[1]; }
};

struct RudkdFakeOptions {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: a free one
    std::string tlsCert, tlsKey;
    std::string pluginPath, pluginConf;  // the logon's server side
    std::map<std::string, std::string> env;
};

class RudkdFake {
public:
    using Options = RudkdFakeOptions;
    explicit RudkdFake(const std::string& script = "", Options options = Options());
    ~RudkdFake();

    int port() const { return port_; }
    const std::string& address() const { return options_.address; }
    void setScript(const std::string& script);
    std::vector<RudkdMessage> messages() const;
    std::vector<RudkdMessage> messages(int opCode) const;
    // The received messages as hexadecimal lines.
    std::vector<std::string> hexLines() const;
    bool waitMessages(int opCode, size_t count, int timeoutMs = 20000) const;
    void stop();
    void restart(const std::string& script);
    bool running() const { return process_ != nullptr; }

private:
    void start();

    TempDir dir_;
    Options options_;
    int port_ = 0;
    int generation_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_util

#endif
