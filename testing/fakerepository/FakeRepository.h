#ifndef TESTING_FAKEREPOSITORY_FAKEREPOSITORY_H
#define TESTING_FAKEREPOSITORY_FAKEREPOSITORY_H

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_util {

// The fake repository service (fake_repository.cpp) as a child process of a
// test: its address, the commands that script its answers, and the requests
// it received, in order.
class FakeRepository {
public:
    FakeRepository();
    ~FakeRepository();
    FakeRepository(const FakeRepository&) = delete;
    FakeRepository& operator=(const FakeRepository&) = delete;

    // "host:port" of its listener ("" when it did not come up).
    std::string address(int timeoutMs = 10000) const;
    // Sends one command and waits for its "done" line; false when it did not come.
    bool command(const std::string& text, int timeoutMs = 10000);
    // Every request so far, without the "request " prefix.
    std::vector<std::string> requests() const;
    // True once at least count requests arrived.
    bool waitRequests(size_t count, int timeoutMs = 10000) const;
    std::vector<std::string> lines() const;

    static std::string program();

private:
    TempDir folder_;
    std::string output_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_util

#endif
