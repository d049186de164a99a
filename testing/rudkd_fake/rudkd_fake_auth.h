#ifndef TESTING_RUDKD_FAKE_AUTH_H
#define TESTING_RUDKD_FAKE_AUTH_H

// The fake daemon's side of the logon exchange: the security plug-in loaded
// through libguard once per process, one server context per token.

#include <string>

class FakeAuth {
public:
    FakeAuth(const std::string& pluginPath, const std::string& pluginConf);
    ~FakeAuth();
    FakeAuth(const FakeAuth&) = delete;
    FakeAuth& operator=(const FakeAuth&) = delete;

    // Takes the request body (one byte block) and gives the answer's body
    // (the plug-in's reply as a byte block, also a refusal's status byte)
    // and status: 0, or 49 when no plug-in is loaded, 13 for a bad body.
    int answer(const std::string& requestBody, std::string* replyBody);

private:
    std::string pluginPath_, pluginConf_;
};

#endif
