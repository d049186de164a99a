#include "solo/librud/RudHandle.h"

#include "solo/librud/RudMemory.h"

#include <cstdlib>

namespace {

void freeRegistration(rud_registration* registration) {
    if (!registration) return;
    std::free(registration->callbacks);
    std::free(registration->name);
    std::free(registration);
}

rud_registration* copyRegistration(const char* name, const rud_callbacks* callbacks, int32_t flags) {
    rud_registration* copy = static_cast<rud_registration*>(std::calloc(1, sizeof(rud_registration)));
    if (!copy) return nullptr;
    copy->name = rud::copyText(name);
    copy->callbacks = static_cast<rud_callbacks*>(std::calloc(1, sizeof(rud_callbacks)));
    copy->flags = flags;
    if (!copy->name || !copy->callbacks) {
        freeRegistration(copy);
        return nullptr;
    }
    if (callbacks) {
        // Only the grant and reclaim entries are kept: nothing else is called.
        copy->callbacks->addResource = callbacks->addResource;
        copy->callbacks->reclaim = callbacks->reclaim;
    }
    return copy;
}

}  // namespace

namespace rud {

rud_handle* newHandle() { return static_cast<rud_handle*>(std::calloc(1, sizeof(rud_handle))); }

bool setRegistration(rud_handle* handle, const char* name, const rud_callbacks* callbacks, int32_t flags) {
    freeRegistration(handle->registration);
    handle->registration = copyRegistration(name, callbacks, flags);
    return handle->registration != nullptr;
}

rud_handle* copyHandle(const rud_handle* handle) {
    rud_handle* copy = newHandle();
    if (!copy || !handle || !handle->registration) return copy;
    const rud_registration* from = handle->registration;
    if (!setRegistration(copy, from->name, from->callbacks, from->flags)) {
        freeHandle(copy);
        return nullptr;
    }
    return copy;
}

void freeHandle(rud_handle* handle) {
    if (!handle) return;
    freeRegistration(handle->registration);
    std::free(handle);
}

}  // namespace rud
