#ifndef SDK_BASE_TESTS_SESSIONTESTSUPPORT_H
#define SDK_BASE_TESTS_SESSIONTESTSUPPORT_H

#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "testing/Eventually.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/actions/SessionAction.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Helpers of the tests of the client sessions: a director and a session
// manager on loopback with alice connected, and small stand-ins of the
// user's callback and of a session action.
namespace kelo_test {

// A callback that counts its events.
class CountingCallback : public kelo::ISessionCallback {
public:
    int32_t handleEvent(int32_t, int32_t, kelo::IObjectUnknown**) override { return ++events; }
    std::atomic<int> events{0};
};

// An action of a session that sends nothing; its answer to initFinished
// completes it, so under the fixed context of InitSession the session's
// routing can be watched.
class QuietSessionAction : public kelo::SessionAction {
public:
    QuietSessionAction(kelo::BaseSession* session, const std::string& context)
        : SessionAction("QuietSessionAction", session, context) {}
    void execute() override { ++executed; }
    void initFinished() override { completeWith(kelo::ACTION_SUCCEEDED, true); }
    std::atomic<int> executed{0};
};

// The session of an out pointer of createSession or openSession.
inline kelo::BaseSession* sessionOf(kelo::IObjectUnknown* object) { return dynamic_cast<kelo::BaseSession*>(object); }

// A director and a session manager (stand-ins) on loopback, alice in the
// director's users file, the API configured to find the director, and
// alice connected (the session manager names her as the submission user).
class SessionFixture : public ::testing::Test {
protected:
    SessionFixture();
    ~SessionFixture() override;

    // createSession with an empty common-data stream (or the one given);
    // the session is kept for the test.
    int32_t create(uint32_t flags, kelo::ISessionCallback* callback, kelo::BaseSession** made = nullptr,
                   const std::string& name = "s1", kelo::IObjectUnknown* attributes = nullptr,
                   kelo::IOutputStream* commonData = nullptr);
    int32_t open(const char* id, uint32_t flags, kelo::BaseSession** made = nullptr);
    // A new output stream holding one 32-bit integer.
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> message(int32_t value = 7);
    // The stand-in's lines that begin with the prefix.
    std::vector<std::string> managerLines(const std::string& prefix) const {
        return manager_->linesStartingWith(prefix);
    }
    // The same once at least `count` of them arrived: the stand-in writes
    // its line before it answers, but the line reaches the test by another
    // road than the answer and can lag behind it.
    std::vector<std::string> managerLinesAtLeast(const std::string& prefix, size_t count) const {
        testing_util::eventually([&] { return managerLines(prefix).size() >= count; }, 60000);
        return managerLines(prefix);
    }

    testing_util::TempDir stack_;
    std::unique_ptr<StandIn> manager_;
    std::unique_ptr<StandIn> director_;
    std::unique_ptr<ApiConfiguration> configuration_;
    CredentialCallback alice_{"alice", "alice-pw"};
    kelo::BaseConnection* connection_ = nullptr;
    std::vector<kelo::InterfaceSmartPtr<kelo::IObjectUnknown>> held_;
};

}  // namespace kelo_test

#endif
