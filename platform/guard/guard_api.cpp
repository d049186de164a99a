// The sec_ functions: argument and handle checks, then the loaded plug-in's
// slot. The checks and their answers are the host's (guard.h); everything
// else is the plug-in's.
#include "platform/guard/guard.h"

#include "platform/guard/HandleTable.h"
#include "platform/guard/PluginHost.h"

#include <cstdlib>
#include <cstring>

using guard_host::findAnyHandle;
using guard_host::findHandle;
using guard_host::operations;
using guard_host::Side;

namespace {

// The record of a live handle of either side, for the operations any side
// may call.
#define REQUIRE_ANY(handle, record)                           \
    const SecPluginOps* ops = operations();                   \
    if (!ops) return SEC_NOT_INITIALIZED;                     \
    SecPluginHandle* record = findAnyHandle(handle);          \
    if (!record) return SEC_BAD_ARGUMENT

#define REQUIRE_SIDE(handle, side, record)                    \
    const SecPluginOps* ops = operations();                   \
    if (!ops) return SEC_NOT_INITIALIZED;                     \
    SecPluginHandle* record = findHandle(handle, side);       \
    if (!record) return SEC_BAD_ARGUMENT

// A copy of the item list up to its terminator (at most SEC_MAX_CALLBACKS
// entries are read); an absent list gives a terminator only.
sec_callback_entry* copyItems(const sec_callback_entry* items) {
    size_t count = 0;
    while (items && count < SEC_MAX_CALLBACKS && items[count].id != 0) ++count;
    auto* copy = static_cast<sec_callback_entry*>(std::calloc(count + 1, sizeof(sec_callback_entry)));
    if (copy && count) std::memcpy(copy, items, count * sizeof(sec_callback_entry));
    return copy;
}

// Opens a handle of the side: allocates the record, has the plug-in make its
// context, enters it in the table.
int openHandle(uint32_t* handle, Side side, void* value, const sec_callback_entry* items) {
    const SecPluginOps* ops = operations();
    if (!ops) return SEC_NOT_INITIALIZED;
    if (!handle) return SEC_BAD_ARGUMENT;
    auto* record = static_cast<SecPluginHandle*>(std::calloc(1, sizeof(SecPluginHandle)));
    sec_callback_entry* copy = side == Side::Client ? copyItems(items) : nullptr;
    if (!record || (side == Side::Client && !copy)) {
        std::free(record);
        std::free(copy);
        return SEC_NO_MEMORY;
    }
    record->items = side == Side::Client ? copy : value;
    record->ops = ops;
    const int result = side == Side::Client ? ops->client_initialize(record) : ops->server_initialize(record);
    if (result != SEC_OK) {
        std::free(record);
        std::free(copy);
        return result;
    }
    const uint32_t entered = guard_host::enterHandle(side, record, copy);
    if (entered == 0) {
        side == Side::Client ? ops->client_finalize(record) : ops->server_finalize(record);
        std::free(record);
        std::free(copy);
        return SEC_NO_MEMORY;
    }
    *handle = entered;
    return SEC_OK;
}

int closeHandle(uint32_t* handle, Side side) {
    const SecPluginOps* ops = operations();
    if (!ops) return SEC_NOT_INITIALIZED;
    if (!handle) return SEC_BAD_ARGUMENT;
    SecPluginHandle* record = findHandle(*handle, side);
    if (!record) return SEC_BAD_ARGUMENT;
    const int result = side == Side::Client ? ops->client_finalize(record) : ops->server_finalize(record);
    if (result != SEC_OK) return result;
    guard_host::removeHandle(*handle);
    *handle = 0;
    return SEC_OK;
}

// The buffer operations: all five arguments, a length that is not 0.
typedef int (*BufferSlot)(sec_h, const void*, int32_t, void**, int32_t*);
int bufferOperation(BufferSlot SecPluginOps::*slot, uint32_t handle, const void* data, int32_t length, void** out,
                    int32_t* outLength) {
    REQUIRE_ANY(handle, record);
    if (!data || length == 0 || !out || !outLength) return SEC_BAD_ARGUMENT;
    BufferSlot function = ops->*slot;
    if (!function) return SEC_NOT_OFFERED;
    *out = nullptr;
    const int result = function(record, data, length, out, outLength);
    guard_host::recordBuffer(handle, *out);
    return result;
}

typedef int (*HandleSlot)(sec_h);
int handleOperation(HandleSlot SecPluginOps::*slot, uint32_t handle) {
    REQUIRE_ANY(handle, record);
    HandleSlot function = ops->*slot;
    return function ? function(record) : SEC_NOT_OFFERED;
}

}  // namespace

extern "C" {

int sec_initialize(const char* pluginName, const char* configuration) {
    return guard_host::load(pluginName, configuration);
}

int sec_finalize(void) { return guard_host::unload(); }

void* sec_malloc(size_t size) { return std::malloc(size ? size : 1); }

// A buffer recorded on its handle comes off the record first, so the
// handle's finalisation does not free it again.
void sec_free(void* block) {
    if (!block) return;
    guard_host::forgetBuffer(block);
    std::free(block);
}

int sec_server_initialize(uint32_t* handle, int32_t value) {
    return openHandle(handle, Side::Server, reinterpret_cast<void*>(static_cast<intptr_t>(value)), nullptr);
}

int sec_server_start(uint32_t handle, const void* token, int32_t length, char** reply, int32_t* replyLength) {
    REQUIRE_SIDE(handle, Side::Server, record);
    if (!reply || !replyLength) return SEC_BAD_ARGUMENT;
    *reply = nullptr;
    *replyLength = 0;
    return ops->server_start(record, token, length, reply, replyLength);
}

int sec_server_step(uint32_t handle, const void* input, int32_t length, char** reply, int32_t* replyLength) {
    REQUIRE_SIDE(handle, Side::Server, record);
    if (!reply || !replyLength) return SEC_BAD_ARGUMENT;
    *reply = nullptr;
    *replyLength = 0;
    return ops->server_step(record, input, length, reply, replyLength);
}

int sec_remote_username(uint32_t handle, char** name) {
    REQUIRE_ANY(handle, record);
    if (!name) return SEC_BAD_ARGUMENT;
    *name = nullptr;
    return ops->remote_username(record, name);
}

int sec_server_finalize(uint32_t* handle) { return closeHandle(handle, Side::Server); }

int sec_client_initialize(uint32_t* handle, const sec_callback_entry* callbacks) {
    return openHandle(handle, Side::Client, nullptr, callbacks);
}

int sec_client_start(uint32_t handle, char** token, int32_t* length) {
    REQUIRE_SIDE(handle, Side::Client, record);
    if (!token || !length) return SEC_BAD_ARGUMENT;
    *token = nullptr;
    *length = 0;
    return ops->client_start(record, token, length);
}

int sec_client_step(uint32_t handle, const void* reply, int32_t length, char** next, int32_t* nextLength) {
    REQUIRE_SIDE(handle, Side::Client, record);
    if (!next || !nextLength) return SEC_BAD_ARGUMENT;
    return ops->client_step(record, reply, length, next, nextLength);
}

int sec_local_username(uint32_t handle, char** name) {
    REQUIRE_ANY(handle, record);
    if (!name) return SEC_BAD_ARGUMENT;
    *name = nullptr;
    return ops->local_username(record, name);
}

int sec_client_finalize(uint32_t* handle) { return closeHandle(handle, Side::Client); }

int sec_failreason(uint32_t handle, int32_t* reason) {
    REQUIRE_ANY(handle, record);
    if (!reason) return SEC_BAD_ARGUMENT;
    return ops->failreason ? ops->failreason(record, reason) : SEC_NOT_OFFERED;
}

int sec_crypt_isimpl(uint32_t handle) {
    REQUIRE_ANY(handle, record);
    return ops->encrypt && ops->decrypt ? SEC_OK : SEC_FAILED;
}

int sec_sign_isimpl(uint32_t handle) {
    REQUIRE_ANY(handle, record);
    return ops->sign && ops->verify ? SEC_OK : SEC_FAILED;
}

int sec_encrypt(uint32_t handle, const void* data, int32_t length, void** cipher, int32_t* cipherLength) {
    return bufferOperation(&SecPluginOps::encrypt, handle, data, length, cipher, cipherLength);
}

int sec_decrypt(uint32_t handle, const void* cipher, int32_t length, void** data, int32_t* dataLength) {
    return bufferOperation(&SecPluginOps::decrypt, handle, cipher, length, data, dataLength);
}

int sec_sign(uint32_t handle, const void* data, int32_t length, void** signature, int32_t* signatureLength) {
    return bufferOperation(&SecPluginOps::sign, handle, data, length, signature, signatureLength);
}

int sec_verify(uint32_t handle, const void* data, int32_t length, const void* signature, int32_t signatureLength) {
    REQUIRE_ANY(handle, record);
    if (!data || length == 0 || !signature || signatureLength == 0) return SEC_BAD_ARGUMENT;
    return ops->verify ? ops->verify(record, data, length, signature, signatureLength) : SEC_NOT_OFFERED;
}

int sec_get_cred(uint32_t handle, void** data, int32_t* length) {
    REQUIRE_ANY(handle, record);
    if (!data || !length) return SEC_BAD_ARGUMENT;
    if (!ops->get_cred) return SEC_NOT_OFFERED;
    *data = nullptr;
    const int result = ops->get_cred(record, data, length);
    guard_host::recordBuffer(handle, *data);
    return result;
}

int sec_set_cred(uint32_t handle, const void* data, int32_t length) {
    REQUIRE_ANY(handle, record);
    return ops->set_cred ? ops->set_cred(record, data, length) : SEC_NOT_OFFERED;
}

int sec_save_cred(uint32_t handle) { return handleOperation(&SecPluginOps::save_cred, handle); }
int sec_read_cred(uint32_t handle) { return handleOperation(&SecPluginOps::read_cred, handle); }
int sec_remove_cred(uint32_t handle) { return handleOperation(&SecPluginOps::remove_cred, handle); }
int sec_free_cred(uint32_t handle) { return handleOperation(&SecPluginOps::free_cred, handle); }

}  // extern "C"
