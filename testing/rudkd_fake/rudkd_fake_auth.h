#ifndef TESTING_RUDKD_FAKE_AUTH_H
#define TESTING_RUDKD_FAKE_AUTH_H

// The fake daemon's side of the logon exchange: one server context of the
// security plug-in per connection, over a users folder.

#include <string>

class FakeAuth {
public:
    explicit FakeAuth(const std::string& usersDir);
    ~FakeAuth();
    FakeAuth(const FakeAuth&) = delete;
    FakeAuth& operator=(const FakeAuth&) = delete;

    // Takes the request body (one byte block) and gives the answer's body
    // and status: 0 while the exchange goes on or when it succeeded, 43
    // when the plug-in refused.
    int answer(const std::string& requestBody, std::string* replyBody);

private:
    std::string usersDir_;
    void* server_ = nullptr;
};

#endif
