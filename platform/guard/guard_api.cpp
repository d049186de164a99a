// The sec_ functions of the library: a table of contexts named by 32-bit
// handles, and the server side's token check over GuardChecks.
#include "guard.h"

#include "GuardChecks.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <deque>

namespace {

// A handle is the slot's index plus one in its low 16 bits and the slot's
// generation in its high 16 bits, so a finalised handle never names the
// context that later reuses its slot.
constexpr uint32_t MAX_CONTEXTS = 0xffff;

struct ServerContext {
    uint16_t generation = 0;
    bool inUse = false;
    std::string userName;  // of the last accepted token
    int32_t failReason = 0;
    char emptyReply[1] = {'\0'};
};

std::mutex tableLock;
// A deque: growing it never moves a context, so texts handed out stay put.
std::deque<ServerContext> contexts;
std::atomic<bool> initialized{false};

uint32_t handleOf(size_t index) {
    return (static_cast<uint32_t>(contexts[index].generation) << 16) | static_cast<uint32_t>(index + 1);
}

// The context a handle names, or null; call with tableLock held.
ServerContext* contextOf(uint32_t handle) {
    size_t index = (handle & 0xffff);
    if (index == 0 || index > contexts.size()) return nullptr;
    ServerContext& context = contexts[index - 1];
    if (!context.inUse || context.generation != (handle >> 16)) return nullptr;
    return &context;
}

}  // namespace

extern "C" {

int sec_initialize(const char* pluginName, const char*) {
    if (!pluginName) return SEC_BAD_ARGUMENT;
    initialized = true;
    return SEC_OK;
}

int sec_finalize(void) {
    initialized = false;
    return SEC_OK;
}

void* sec_malloc(size_t size) { return std::malloc(size ? size : 1); }

void sec_free(void* block) { std::free(block); }

int sec_server_initialize(uint32_t* handle, int32_t) {
    if (!handle) return SEC_BAD_ARGUMENT;
    if (!initialized) return SEC_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(tableLock);
    size_t index = 0;
    while (index < contexts.size() && contexts[index].inUse) ++index;
    if (index == contexts.size()) {
        if (contexts.size() >= MAX_CONTEXTS) return SEC_FAILED;
        contexts.emplace_back();
    }
    ServerContext& context = contexts[index];
    context.inUse = true;
    context.userName.clear();
    context.failReason = 0;
    *handle = handleOf(index);
    return SEC_OK;
}

int sec_server_start(uint32_t handle, const void* token, int32_t length, char** reply, int32_t* replyLength) {
    if (!reply || !replyLength) return SEC_BAD_ARGUMENT;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        if (!contextOf(handle)) return SEC_BAD_ARGUMENT;
    }
    // The check reads the users file: done outside the table's lock.
    std::string user;
    int32_t result = guard::verifyToken(token, length > 0 ? static_cast<size_t>(length) : 0, user);
    std::lock_guard<std::mutex> guard(tableLock);
    ServerContext* context = contextOf(handle);
    if (!context) return SEC_BAD_ARGUMENT;  // finalised meanwhile
    context->userName = user;
    context->failReason = result;
    *reply = context->emptyReply;
    *replyLength = 0;
    return result == 0 ? SEC_DONE : SEC_REFUSED;
}

int sec_remote_username(uint32_t handle, char** name) {
    if (!name) return SEC_BAD_ARGUMENT;
    *name = nullptr;
    std::lock_guard<std::mutex> guard(tableLock);
    ServerContext* context = contextOf(handle);
    if (!context) return SEC_BAD_ARGUMENT;
    if (context->userName.empty()) return SEC_FAILED;
    *name = &context->userName[0];
    return SEC_OK;
}

int sec_failreason(uint32_t handle, int32_t* reason) {
    if (!reason) return SEC_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(tableLock);
    ServerContext* context = contextOf(handle);
    if (!context) return SEC_BAD_ARGUMENT;
    *reason = context->failReason;
    return SEC_OK;
}

int sec_server_finalize(uint32_t* handle) {
    if (!handle) return SEC_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(tableLock);
    ServerContext* context = contextOf(*handle);
    if (!context) return SEC_BAD_ARGUMENT;
    context->inUse = false;
    context->userName.clear();
    ++context->generation;
    *handle = 0;
    return SEC_OK;
}

}  // extern "C"
