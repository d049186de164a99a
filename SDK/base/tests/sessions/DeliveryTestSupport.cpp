#include "SDK/base/tests/sessions/DeliveryTestSupport.h"

#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/actions/OperationManager.h"

#include "testing/Eventually.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelo_test {

int32_t RecordingCallback::handleEvent(int32_t eventType, int32_t, kelo::IObjectUnknown** objects) {
    std::string what;
    if (eventType == 1) {
        kelo::InterfaceSmartPtr<kelo::ITaskOutputHandle> handle;
        const char* id = nullptr;
        if (objects[0]->QueryInterface(kelo::IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle)) == 0 &&
            handle->getId(&id) == 0 && id)
            what = id;
    } else {
        kelo::InterfaceSmartPtr<kelo::IException> error;
        if (objects[0]->QueryInterface(kelo::IID_IException, reinterpret_cast<void**>(&error)) == 0)
            what = std::to_string(view(error.get()).code);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++inside_;
        if (inside_ > mostAtOnce) mostAtOnce = inside_;
        if (!kelo::OperationManager::onOperationThread()) allOnOperationThread = false;
    }
    // Long enough for an overlapping call to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> guard(lock_);
    --inside_;
    events_.push_back(Event{eventType, what});
    if (throwing.count(what)) throw std::runtime_error("callback failed");
    return failing.count(what) ? -1 : 0;
}

std::vector<RecordingCallback::Event> RecordingCallback::events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

size_t RecordingCallback::count() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_.size();
}

std::vector<std::string> idsOf(kelo::IObjectUnknown* enumerator) {
    std::vector<std::string> ids;
    kelo::InterfaceSmartPtr<kelo::IEnumItems> items;
    if (!enumerator || enumerator->QueryInterface(kelo::IID_IEnumItems, reinterpret_cast<void**>(&items)) != 0)
        return ids;
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> item;
    while (items->getNext(&item) == 0 && item) {
        kelo::InterfaceSmartPtr<kelo::ITaskOutputHandle> handle;
        const char* id = nullptr;
        if (item->QueryInterface(kelo::IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle)) == 0 &&
            handle->getId(&id) == 0 && id)
            ids.push_back(id);
    }
    return ids;
}

void DeliveryFixture::push(kelo::BaseSession* session, uint32_t taskId, size_t nth) {
    const std::string line = "push " + std::to_string(session->getSessionId()) + " " + std::to_string(taskId);
    manager_->tell(line);
    EXPECT_TRUE(testing_util::eventually([&] { return managerLines("steered " + line).size() >= nth; }, 60000))
        << line;
}

void DeliveryFixture::steer(const std::string& line) {
    const size_t before = managerLines("steered " + line).size();
    manager_->tell(line);
    EXPECT_TRUE(testing_util::eventually([&] { return managerLines("steered " + line).size() > before; }, 60000))
        << line;
}

std::vector<std::string> DeliveryFixture::confirmations(kelo::BaseSession* session) const {
    std::vector<std::string> lists;
    const std::string suffix = " on " + session->getRemoteSessionName();
    for (const std::string& line : managerLines("confirmTaskResults ")) {
        if (line.size() < suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string body = line.substr(0, line.size() - suffix.size());
        lists.push_back(body.substr(std::string("confirmTaskResults ").size()));
    }
    return lists;
}

std::vector<std::string> DeliveryFixture::awaitConfirmations(kelo::BaseSession* session, size_t count) const {
    testing_util::eventually([&] { return confirmations(session).size() >= count; }, 60000);
    return confirmations(session);
}

DeliveryFixture::Fetched DeliveryFixture::fetch(kelo::BaseSession* session, uint32_t count, int32_t timeout) {
    kelo::IObjectUnknown* out = nullptr;
    Fetched fetched;
    fetched.code = session->fetchTaskOutput(count, timeout, &out);
    fetched.error = fetched.code < 0 ? takeLastException() : ErrorView();
    fetched.ids = idsOf(out);
    if (out) out->Release();
    return fetched;
}

}  // namespace kelo_test
