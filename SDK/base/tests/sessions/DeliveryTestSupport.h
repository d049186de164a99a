#ifndef SDK_BASE_TESTS_DELIVERYTESTSUPPORT_H
#define SDK_BASE_TESTS_DELIVERYTESTSUPPORT_H

#include "SDK/base/tests/sessions/SessionTestSupport.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Helpers of the result-delivery tests: the session manager's scripted
// pushes, what it received, and a user callback that records its events.
namespace kelo_test {

// A callback that records each event (type and the task id, or the
// exception's code as text), whether it ran on the operation thread, and
// how many calls overlapped; it fails (-1) or throws for the task ids told.
class RecordingCallback : public kelo::ISessionCallback {
public:
    struct Event {
        int32_t type;
        std::string what;
    };
    int32_t handleEvent(int32_t eventType, int32_t count, kelo::IObjectUnknown** objects) override;
    std::vector<Event> events();
    size_t count();
    std::set<std::string> failing;
    std::set<std::string> throwing;
    bool allOnOperationThread = true;
    int mostAtOnce = 0;

private:
    std::mutex lock_;
    std::vector<Event> events_;
    int inside_ = 0;
};

// The task ids of the enumerator's handles, in order.
std::vector<std::string> idsOf(kelo::IObjectUnknown* enumerator);

// A session fixture with the session manager's scripted calls.
class DeliveryFixture : public SessionFixture {
protected:
    // The manager pushes a taskResult of the task to the session, and has
    // sent it when this returns (the nth time for a repeated push).
    void push(kelo::BaseSession* session, uint32_t taskId, size_t nth = 1);
    // Tells the manager a line and waits for its "steered" answer.
    void steer(const std::string& line);
    // The id lists of the confirmTaskResults the manager received for the session.
    std::vector<std::string> confirmations(kelo::BaseSession* session) const;
    // The same once there are at least that many (the manager reads a
    // confirmation a little after the client has sent it).
    std::vector<std::string> awaitConfirmations(kelo::BaseSession* session, size_t count) const;
    // Fetches; the code, the ids and the thread's last exception.
    struct Fetched {
        int32_t code;
        std::vector<std::string> ids;
        ErrorView error;
    };
    static Fetched fetch(kelo::BaseSession* session, uint32_t count, int32_t timeout);
};

}  // namespace kelo_test

#endif
