// The sec_ functions of the library: a table of contexts named by 32-bit
// handles, the server side's token check and the client side's token over
// GuardChecks.
#include "guard.h"

#include "GuardChecks.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A handle is the slot's index plus one in its low 16 bits and the slot's
// generation in its high 16 bits, so a finalised handle never names the
// context that later reuses its slot.
constexpr uint32_t MAX_CONTEXTS = 0xffff;

enum class Side { Server, Client };

struct Context {
    uint16_t generation = 0;
    bool inUse = false;
    Side side = Side::Server;
    // Server side.
    std::string userName;  // of the last accepted token
    int32_t failReason = 0;
    char emptyReply[1] = {'\0'};
    // Client side: the callback table's copy and every token made, which
    // stay put (a list) until the context is finalised.
    std::vector<sec_callback_entry> callbacks;
    std::list<std::string> tokens;
};

// The names the built-in plug-in answers to.
const char* const BUILT_IN_PLUGINS[] = {"sec_ank_default.so", "sec_kelo_default.so"};
const char LIBRARY_SUFFIX[] = ".so";

std::mutex tableLock;
// A deque: growing it never moves a context, so texts handed out stay put.
std::deque<Context> contexts;
std::atomic<bool> initialized{false};

uint32_t handleOf(size_t index) {
    return (static_cast<uint32_t>(contexts[index].generation) << 16) | static_cast<uint32_t>(index + 1);
}

// The context of that side a handle names, or null; call with tableLock held.
Context* contextOf(uint32_t handle, Side side = Side::Server) {
    size_t index = (handle & 0xffff);
    if (index == 0 || index > contexts.size()) return nullptr;
    Context& context = contexts[index - 1];
    if (!context.inUse || context.generation != (handle >> 16) || context.side != side) return nullptr;
    return &context;
}

// A free slot made ready for the side; SEC_FAILED when the table is full.
// Call with tableLock held.
int openContext(Side side, uint32_t* handle) {
    size_t index = 0;
    while (index < contexts.size() && contexts[index].inUse) ++index;
    if (index == contexts.size()) {
        if (contexts.size() >= MAX_CONTEXTS) return SEC_FAILED;
        contexts.emplace_back();
    }
    Context& context = contexts[index];
    context.inUse = true;
    context.side = side;
    context.userName.clear();
    context.failReason = 0;
    *handle = handleOf(index);
    return SEC_OK;
}

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// Closes the context a handle names; call with tableLock held.
int closeContext(uint32_t* handle, Side side) {
    if (!handle) return SEC_BAD_ARGUMENT;
    Context* context = contextOf(*handle, side);
    if (!context) return SEC_BAD_ARGUMENT;
    context->inUse = false;
    context->userName.clear();
    context->callbacks.clear();
    for (std::string& token : context->tokens) wipe(token);
    context->tokens.clear();
    ++context->generation;
    *handle = 0;
    return SEC_OK;
}

bool isBuiltInPlugin(const char* name) {
    for (const char* known : BUILT_IN_PLUGINS)
        if (std::strcmp(name, known) == 0) return true;
    return false;
}

enum class Asked { Given, Failed, NotRegistered };

// Asks the registered function of the id for its value (see guard.h); the
// block handed over is taken, wiped and freed.
Asked askCredential(const std::vector<sec_callback_entry>& callbacks, int32_t id, std::string& value) {
    value.clear();
    for (const sec_callback_entry& entry : callbacks) {
        if (entry.id != id || !entry.function) continue;
        void* block = nullptr;
        int32_t length = 0;
        const int result = entry.function(id, entry.context, &block, &length);
        const bool usable = result == 0 && length >= 0 && length <= SEC_MAX_CREDENTIAL_BYTES && (block || length == 0);
        if (usable && length > 0) value.assign(static_cast<const char*>(block), static_cast<size_t>(length));
        if (block) {
            if (length > 0 && length <= SEC_MAX_CREDENTIAL_BYTES) OPENSSL_cleanse(block, static_cast<size_t>(length));
            sec_free(block);
        }
        return usable ? Asked::Given : Asked::Failed;
    }
    return Asked::NotRegistered;
}

}  // namespace

extern "C" {

int sec_initialize(const char* pluginName, const char*) {
    if (!pluginName) return SEC_BAD_ARGUMENT;
    // A path or the bare suffix loads nothing; the stand-in has no plug-in
    // folder, so only its built-in plug-in's names are found.
    if (std::strchr(pluginName, '/') || std::strcmp(pluginName, LIBRARY_SUFFIX) == 0 || !isBuiltInPlugin(pluginName))
        return SEC_FAILED;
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
    return openContext(Side::Server, handle);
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
    Context* context = contextOf(handle);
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
    Context* context = contextOf(handle);
    if (!context) return SEC_BAD_ARGUMENT;
    if (context->userName.empty()) return SEC_FAILED;
    *name = &context->userName[0];
    return SEC_OK;
}

int sec_failreason(uint32_t handle, int32_t* reason) {
    if (!reason) return SEC_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(tableLock);
    Context* context = contextOf(handle);
    if (!context) return SEC_BAD_ARGUMENT;
    *reason = context->failReason;
    return SEC_OK;
}

int sec_server_finalize(uint32_t* handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    return closeContext(handle, Side::Server);
}

int sec_client_initialize(uint32_t* handle, const sec_callback_entry* callbacks) {
    if (!handle || !callbacks) return SEC_BAD_ARGUMENT;
    if (!initialized) return SEC_NOT_INITIALIZED;
    std::vector<sec_callback_entry> copy;
    for (int i = 0; i < SEC_MAX_CALLBACKS && callbacks[i].id != 0; ++i) copy.push_back(callbacks[i]);
    std::lock_guard<std::mutex> guard(tableLock);
    const int result = openContext(Side::Client, handle);
    if (result == SEC_OK) contextOf(*handle, Side::Client)->callbacks = std::move(copy);
    return result;
}

int sec_client_start(uint32_t handle, char** token, int32_t* length) {
    if (!token || !length) return SEC_REFUSED;
    std::vector<sec_callback_entry> callbacks;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        Context* context = contextOf(handle, Side::Client);
        if (!context) return SEC_REFUSED;
        callbacks = context->callbacks;
    }
    // The functions run without the table's lock: they call the user's code.
    std::string user;
    std::string password;
    std::string lifetime;
    int result = SEC_OK;
    if (askCredential(callbacks, SEC_CREDENTIAL_USER, user) != Asked::Given || user.empty() ||
        askCredential(callbacks, SEC_CREDENTIAL_PASSWORD, password) != Asked::Given || password.empty() ||
        askCredential(callbacks, SEC_CREDENTIAL_LIFETIME, lifetime) == Asked::Failed)
        result = SEC_NO_CREDENTIAL;
    std::string made;
    if (result == SEC_OK && guard::makeToken(user, password, made) != 0) result = SEC_REFUSED;
    wipe(password);
    if (result != SEC_OK) return result;
    std::lock_guard<std::mutex> guard(tableLock);
    Context* context = contextOf(handle, Side::Client);
    if (!context) return SEC_REFUSED;  // finalised meanwhile
    context->tokens.push_back(made);
    std::string& kept = context->tokens.back();
    *token = &kept[0];
    *length = static_cast<int32_t>(kept.size());
    return SEC_OK;
}

int sec_client_finalize(uint32_t* handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    return closeContext(handle, Side::Client);
}

}  // extern "C"
