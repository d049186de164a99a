#include "SDK/cpp/Callbacks.h"

#include "SDK/cpp/ApiErrors.h"
#include "SDK/cpp/CallbackBoundary.h"

#include <cstring>

namespace kelo {
inline namespace cppapi {

namespace {
const char SECURITY_CALLBACKS_SOURCE[] = "KeloConnectionSecurityCallback";

// A new security buffer of exactly the text's bytes, no terminating zero.
void answer(const std::string& text, void** buffer, int32_t* length) {
    if (!buffer || !length)
        raiseError(static_cast<int32_t>(0x86004E35u), "NULL credential buffer or length", SECURITY_CALLBACKS_SOURCE, __LINE__);
    void* made = allocateSecurityBuffer(static_cast<unsigned int>(text.size()));
    if (!text.empty()) std::memcpy(made, text.data(), text.size());
    *buffer = made;
    *length = static_cast<int32_t>(text.size());
}
}  // namespace

ConnectionSecurityCallback::~ConnectionSecurityCallback() = default;

int32_t ConnectionSecurityCallback::supplyCredential(int32_t kind, void** buffer, int32_t* length) {
    return callbackBoundary(
        [&]() -> int32_t {
            switch (kind) {
            case 1: onGetUsername(buffer, length); break;
            case 2: onGetAuthname(buffer, length); break;
            case 3: onGetPassword(buffer, length); break;
            case 4: onGetTtl(buffer, length); break;
            default: break;
            }
            return 0;
        },
        SECURITY_CALLBACKS_SOURCE, __LINE__);
}

void ConnectionSecurityCallback::onGetUsername(void**, int32_t*) {}
void ConnectionSecurityCallback::onGetPassword(void**, int32_t*) {}
void ConnectionSecurityCallback::onGetAuthname(void**, int32_t*) {}
void ConnectionSecurityCallback::onGetTtl(void**, int32_t*) {}

DefaultSecurityCallback::DefaultSecurityCallback(const char* userName, const char* password)
    : userName_(userName ? userName : ""), password_(password ? password : ""), ttl_("0") {}

DefaultSecurityCallback::~DefaultSecurityCallback() = default;

void DefaultSecurityCallback::onGetUsername(void** buffer, int32_t* length) { answer(userName_, buffer, length); }
void DefaultSecurityCallback::onGetPassword(void** buffer, int32_t* length) { answer(password_, buffer, length); }
void DefaultSecurityCallback::onGetTtl(void** buffer, int32_t* length) { answer(ttl_, buffer, length); }

}  // namespace cppapi
}  // namespace kelo
