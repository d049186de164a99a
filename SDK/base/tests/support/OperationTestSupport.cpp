#include "SDK/base/tests/support/OperationTestSupport.h"

#include "SDK/base/core/InterfaceSmartPtr.h"

#include <ace/Init_ACE.h>

#include <chrono>

namespace kelo_test {

namespace {
class RecordingOperation : public kelo::BaseOperation {
public:
    RecordingOperation(OperationLog& log, const std::string& name, std::function<void()> body)
        : BaseOperation("RecordingOperation", nullptr), name_(name), log_(log), body_(std::move(body)) {}

    void run() override {
        log_.ran(name_);
        if (body_) body_();
    }

protected:
    void destroy() override {
        log_.destroyed();
        BaseOperation::destroy();
    }

private:
    const std::string name_;
    OperationLog& log_;
    std::function<void()> body_;
};
}  // namespace

void OperationLog::ran(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    names_.push_back(name);
    changed_.notify_all();
}

void OperationLog::destroyed() {
    std::lock_guard<std::mutex> guard(lock_);
    ++destructions_;
}

std::vector<std::string> OperationLog::names() const {
    std::lock_guard<std::mutex> guard(lock_);
    return names_;
}

int OperationLog::destructions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return destructions_;
}

bool OperationLog::waitForRuns(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return names_.size() >= count; });
}

void Gate::wait() {
    std::unique_lock<std::mutex> guard(lock_);
    opened_.wait(guard, [&] { return open_; });
}

void Gate::open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    opened_.notify_all();
}

void queueOperation(kelo::OperationManager* manager, OperationLog& log, const std::string& name, bool urgent,
                    std::function<void()> body) {
    RecordingOperation* made = new RecordingOperation(log, name, std::move(body));
    // Held for the call only: a refused operation goes when it returns.
    kelo::InterfaceSmartPtr<kelo::IOperation> operation = made;
    made->Release();
    manager->addOperation(operation.get(), urgent);
}

kelo::OperationManager* startOperationManager() {
    // A manager outside the API needs ACE whether or not a test before it in
    // this process uninitialised the API (which finalises ACE).
    ACE::init();
    kelo::OperationManager* manager = new kelo::OperationManager();
    manager->initializeComponent(0);
    return manager;
}

}  // namespace kelo_test
