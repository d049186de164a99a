#include "ServiceDriver.h"

#include <mutex>

namespace kelo {

namespace {
const char UNIT[] = "KeloServiceDriver";
}

ServiceDriver* ServiceDriver::instance() {
    static std::mutex lock;
    static ServiceDriver* driver = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!driver) driver = new ServiceDriver();
    return driver;
}

int32_t ServiceDriver::QueryInterface(const char* iid, void** out) { return answerQuery(iid, out, {}, UNIT); }

}  // namespace kelo
