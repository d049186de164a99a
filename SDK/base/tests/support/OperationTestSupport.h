#ifndef SDK_BASE_TESTS_OPERATIONTESTSUPPORT_H
#define SDK_BASE_TESTS_OPERATIONTESTSUPPORT_H

#include "SDK/base/actions/BaseOperation.h"
#include "SDK/base/actions/OperationManager.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Deferred operations for the tests of the operation thread: each records its
// name when it runs, then runs its body, and counts its destruction.
namespace kelo_test {

class OperationLog {
public:
    void ran(const std::string& name);
    void destroyed();
    std::vector<std::string> names() const;
    int destructions() const;
    // Waits until `count` operations have begun to run (so all before the
    // last have ended).
    bool waitForRuns(size_t count, int timeoutMs = 30000) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> names_;
    int destructions_ = 0;
};

// Closed until opened; an operation that waits on it holds the thread up.
class Gate {
public:
    void wait();
    void open();

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Queues a new operation on the manager (which then holds its only reference).
void queueOperation(kelo::OperationManager* manager, OperationLog& log, const std::string& name, bool urgent,
                    std::function<void()> body = {});

// A manager of its own, initialised, with its thread running.
kelo::OperationManager* startOperationManager();

}  // namespace kelo_test

#endif
