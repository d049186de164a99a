#include "rudkd_fake_auth.h"

FakeAuth::FakeAuth(const std::string& usersDir) : usersDir_(usersDir) {}

FakeAuth::~FakeAuth() {}

int FakeAuth::answer(const std::string&, std::string* replyBody) {
    replyBody->clear();
    return 43;
}
