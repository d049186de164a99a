// Logon to the kernel daemon: tokens of the security plug-in, loaded once
// per process through libguard, exchanged with the daemon.
#include "platform/guard/guard.h"
#include "ank/install/hux/rud/rud_backup.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

void rudFreeMasterCache_();

namespace {

int g_pluginLoaded;  // under the security lock
std::string g_defaultPlugin = "sec_ank_default";

// The values the plug-in asks for through its item callbacks; they live as
// long as the context.
struct LogonItems {
    std::string user, password;
    bool hasUser = false, hasPassword = false;
    sec_callback_entry table[4] = {};
};

struct SecContext {
    uint32_t handle = 0;
    LogonItems* items = nullptr;
};

int rudLogonFail(int error) {
    rud_errno = error;
    return -1;
}

void wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// A private copy of the item's value; 1 when it is absent.
int itemValue(int32_t id, void* context, void** value, int32_t* length) {
    const LogonItems* items = static_cast<const LogonItems*>(context);
    static const std::string lifetime = "480";  // minutes
    const std::string* text = nullptr;
    if (id == SEC_CREDENTIAL_USER && items->hasUser) text = &items->user;
    if (id == SEC_CREDENTIAL_PASSWORD && items->hasPassword) text = &items->password;
    if (id == SEC_CREDENTIAL_LIFETIME) text = &lifetime;
    if (!text || !value || !length) return 1;
    void* copy = sec_malloc(text->size() + 1);
    if (!copy) return 1;
    std::memcpy(copy, text->c_str(), text->size() + 1);
    *value = copy;
    *length = static_cast<int32_t>(text->size());
    return 0;
}

void freeContext(SecContext* context) {
    if (!context) return;
    if (context->handle) sec_client_finalize(&context->handle);
    if (context->items) {
        wipe(context->items->password);
        delete context->items;
    }
    delete context;
}

// A client context with the item list; null with the plug-in's code.
SecContext* newContext(const char* user, const char* password, int* code) {
    SecContext* context = new (std::nothrow) SecContext;
    LogonItems* items = new (std::nothrow) LogonItems;
    if (!context || !items) {
        delete context;
        delete items;
        *code = SEC_NO_MEMORY;
        return nullptr;
    }
    context->items = items;
    if (user) {
        items->user = user;
        items->hasUser = true;
    }
    if (password) {
        items->password = password;
        items->hasPassword = true;
    }
    items->table[0] = {SEC_CREDENTIAL_USER, itemValue, items};
    items->table[1] = {SEC_CREDENTIAL_PASSWORD, itemValue, items};
    items->table[2] = {SEC_CREDENTIAL_LIFETIME, itemValue, items};
    items->table[3] = {0, nullptr, nullptr};
    *code = sec_client_initialize(&context->handle, items->table);
    if (*code != SEC_OK) {
        context->handle = 0;
        freeContext(context);
        return nullptr;
    }
    return context;
}

// The context's credential text (null when it has none).
char* credentialText(SecContext* context) {
    void* data = nullptr;
    int32_t length = 0;
    if (sec_get_cred(context->handle, &data, &length) != SEC_OK || !data || length < 0) return nullptr;
    char* text = strndup(static_cast<const char*>(data), static_cast<size_t>(length));
    sec_free(data);
    return text;
}

int setCredential(SecContext* context, const char* text) {
    return sec_set_cred(context->handle, text, static_cast<int32_t>(std::strlen(text) + 1));
}

// Loads the plug-in once per process (security lock held): the configured
// or default name with ".so" through libguard's own folder, then the same
// file in ANK_LIBDIR. 0, or -1 with 49.
int loadPlugin() {
    if (g_pluginLoaded) return 0;
    const int saved = rud_errno;
    char* name = rud_getconfparam("ANK_SEC_PLUGIN", nullptr);
    char* conf = rud_getconfparam("ANK_SEC_CONF", nullptr);
    char* libDir = rud_getconfparam("ANK_LIBDIR", nullptr);
    rud_errno = saved;
    const std::string plugin = name ? name : g_defaultPlugin;
    std::string file = (plugin + ".so").substr(0, 1023);
    int result = sec_initialize(file.c_str(), conf);
    if (result != SEC_OK && libDir) {
        file = (std::string(libDir) + "/" + plugin + ".so").substr(0, 1023);
        result = sec_initialize(file.c_str(), conf);
    }
    rud_free_string(&name);
    rud_free_string(&conf);
    rud_free_string(&libDir);
    if (result != SEC_OK) {
        // Also for the default name: a logon without a security context
        // would be reported as done while nothing was authenticated.
        rud_logMessage(LOG_ERR, "%s: cannot load the security plug-in %s (%d)", "rud_logon", plugin.c_str(), result);
        return rudLogonFail(49);
    }
    g_pluginLoaded = 1;
    return 0;
}

enum class Exchanged { Done, Failed, Transport, Status, NoBody, BadBody, Encode, Memory };

// The token exchange of a context: client_start, then each token sent with
// send and the answer stepped until the plug-in says done or failed.
Exchanged exchangeTokens(SecContext* context, int requestOp,
                         const std::function<int(const char*, int, PacketHeader*, char**)>& send) {
    char* token = nullptr;
    int32_t tokenLength = 0;
    int result = sec_client_start(context->handle, &token, &tokenLength);
    while (result != SEC_DONE) {
        if (result != SEC_CONTINUE) return Exchanged::Failed;
        rud_bytes_t sent{tokenLength, token};
        char* request = nullptr;
        const int length = rudBuildRequest_(
            requestOp, rudSizeBytes_(&sent), [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_bytes_(xdrs, &sent, h) != 0; },
            &request);
        if (length < 0) return rud_errno == 2 ? Exchanged::Memory : Exchanged::Encode;
        PacketHeader header;
        char* body = nullptr;
        const int got = send(request, length, &header, &body);
        std::free(request);
        if (got < 0) return header.opCode == 110 ? Exchanged::Status : Exchanged::Transport;
        if (header.status != 0) {
            std::free(body);
            rud_errno = header.status;
            return Exchanged::Status;
        }
        if (got == 0 || !body) return Exchanged::NoBody;
        rud_bytes_t answer{};
        const bool decoded = rudDecodeBody_(body, got, &header, [&](XDR* xdrs) { return xdr_rud_bytes_(xdrs, &answer, &header) != 0; });
        std::free(body);
        if (!decoded) return Exchanged::BadBody;
        result = sec_client_step(context->handle, answer.bytes, answer.length, &token, &tokenLength);
        xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_bytes_), &answer, nullptr);
    }
    return Exchanged::Done;
}

// The error number of a failed exchange: the plug-in's reason, if any.
int refusal(SecContext* context) {
    int32_t reason = 0;
    sec_failreason(context->handle, &reason);
    return reason == 2 ? 66 : reason == 3 ? 67 : 43;
}

// An exchange through rud_callDaemon_; the errors of a logon set.
int callerExchange(RudHandle* handle, SecContext* context, int requestOp) {
    const Exchanged outcome = exchangeTokens(context, requestOp, [&](const char* request, int length, PacketHeader* h, char** body) {
        h->opCode = -1;
        return rud_callDaemon_(handle, request, length, h, body, requestOp + 1);
    });
    switch (outcome) {
        case Exchanged::Done: return 0;
        case Exchanged::Failed: return rudLogonFail(refusal(context));
        case Exchanged::Transport: return rudLogonFail(rud_errno == 64 ? 64 : 25);
        case Exchanged::Status: return -1;
        case Exchanged::NoBody: return rudLogonFail(13);
        case Exchanged::BadBody: return rudLogonFail(3);
        case Exchanged::Encode: return rudLogonFail(3);
        case Exchanged::Memory: return rudLogonFail(2);
    }
    return -1;
}

int contextError(int code) { return code == SEC_NO_MEMORY ? 2 : code == SEC_BAD_ARGUMENT ? 1 : 49; }

}  // namespace

void rudSetDefaultSecPlugin_(const char* name) { g_defaultPlugin = name ? name : "sec_ank_default"; }

void rudFreeSecContext_(void* context) { freeContext(static_cast<SecContext*>(context)); }

extern "C" int rud_logon(RudHandle* handle, const char* user, const char* password, char** credential) {
    if (!handle) return rudLogonFail(1);
    {
        HandleLock lock(handle);
        if (handle->secContext) return rudLogonFail(50);
    }
    pthread_mutex_lock(rudSecLock_());
    const int loaded = loadPlugin();
    pthread_mutex_unlock(rudSecLock_());
    if (loaded < 0) return -1;

    int code = 0;
    SecContext* context = newContext(user, password, &code);
    if (!context) return rudLogonFail(contextError(code));
    if (credential && *credential && setCredential(context, *credential) == 18 && (!user || !password)) {
        freeContext(context);
        return rudLogonFail(66);
    }
    if (callerExchange(handle, context, 92) < 0) {
        const int error = rud_errno;
        freeContext(context);
        return rudLogonFail(error);
    }
    rudBackupSetLogon_(handle->backup, user, password);
    if (credential) {
        std::free(*credential);
        *credential = credentialText(context);
    }
    HandleLock lock(handle);
    handle->secContext = context;
    return 0;
}

extern "C" int rud_logoff(RudHandle* handle) {
    if (!handle) return rudLogonFail(1);
    {
        HandleLock lock(handle);
        if (!handle->secContext) return 0;
    }
    char* request = nullptr;
    const int length = rudBuildEmptyRequest_(94, &request);
    if (length < 0) return -1;
    PacketHeader header;
    char* body = nullptr;
    const int exchanged = rudExchange_(handle, request, length, 95, &header, &body, nullptr, true);
    std::free(request);
    std::free(body);
    if (exchanged < 0) return -1;
    SecContext* context = nullptr;
    {
        HandleLock lock(handle);
        context = static_cast<SecContext*>(handle->secContext);
        handle->secContext = nullptr;
    }
    // Replay needs a context: the password has no use left.
    rudBackupForgetPassword_(handle->backup);
    if (!context) return 0;
    const int finalized = context->handle ? sec_client_finalize(&context->handle) : SEC_OK;
    freeContext(context);
    return finalized == SEC_OK ? 0 : rudLogonFail(43);
}

extern "C" int rud_refreshcredential(RudHandle* handle, char** credential) {
    if (!handle || !credential) return rudLogonFail(1);
    char* current = nullptr;
    {
        HandleLock lock(handle);
        if (!handle->secContext) return rudLogonFail(45);
        if (handle->recovering) return rudLogonFail(64);
        current = credentialText(static_cast<SecContext*>(handle->secContext));
        if (!current) return rudLogonFail(45);
    }
    int code = 0;
    SecContext* context = newContext(nullptr, nullptr, &code);
    if (!context) {
        std::free(current);
        return rudLogonFail(contextError(code));
    }
    const int set = setCredential(context, current);
    std::free(current);
    if (set == 18) {
        freeContext(context);
        return rudLogonFail(66);
    }
    if (callerExchange(handle, context, 108) < 0) {
        const int error = rud_errno;
        freeContext(context);
        return rudLogonFail(error);
    }
    char* fresh = credentialText(context);
    SecContext* old = nullptr;
    {
        HandleLock lock(handle);
        if (handle->recovering) {
            std::free(fresh);
            freeContext(context);
            return rudLogonFail(64);
        }
        old = static_cast<SecContext*>(handle->secContext);
        handle->secContext = context;
    }
    freeContext(old);
    *credential = fresh;
    return 0;
}

extern "C" int rud_getlogonuser(RudHandle* handle, char** name) {
    if (!handle || !name) return rudLogonFail(1);
    HandleLock lock(handle);
    auto* context = static_cast<SecContext*>(handle->secContext);
    if (!context) return rudLogonFail(45);
    char* local = nullptr;
    const int result = sec_local_username(context->handle, &local);
    if (result == SEC_OK) {
        *name = local ? strdup(local) : nullptr;
        return 0;
    }
    return rudLogonFail(result == SEC_NO_MEMORY ? 2 : result == SEC_BAD_ARGUMENT ? 1 : 43);
}

int replayLogon_(RudHandle* handle) {
    const char* user = rudBackupUser_(handle->backup);
    const char* password = rudBackupPassword_(handle->backup);
    int code = 0;
    SecContext* context = newContext(user, password, &code);
    if (!context) {
        if (code == SEC_NO_MEMORY) {
            rud_errno = 2;
            return -1;
        }
        return -2;
    }
    if (handle->secContext) {
        char* current = credentialText(static_cast<SecContext*>(handle->secContext));
        const int set = current ? setCredential(context, current) : SEC_OK;
        std::free(current);
        if (set == 18 && !(user && password)) {
            freeContext(context);
            rud_errno = 66;
            return -2;
        }
    }
    const Exchanged outcome = exchangeTokens(context, 92, [&](const char* request, int length, PacketHeader* h, char** body) {
        h->opCode = -1;
        return rudDirectExchange_(handle, request, length, 93, h, body, false);
    });
    int result = 0;
    switch (outcome) {
        case Exchanged::Done: break;
        case Exchanged::Transport:
        case Exchanged::Status:
        case Exchanged::Memory: result = -1; break;
        case Exchanged::NoBody: rud_errno = 13; result = -2; break;
        case Exchanged::BadBody:
        case Exchanged::Encode: rud_errno = 3; result = -2; break;
        case Exchanged::Failed: rud_errno = refusal(context); result = -2; break;
    }
    if (result != 0) {
        freeContext(context);
        return result;
    }
    SecContext* old = nullptr;
    {
        HandleLock lock(handle);
        old = static_cast<SecContext*>(handle->secContext);
        handle->secContext = context;
    }
    freeContext(old);
    return 0;
}

extern "C" void rudLibCleanup_(void) {
    pthread_mutex_lock(rudSecLock_());
    if (g_pluginLoaded) sec_finalize();
    g_pluginLoaded = 0;
    pthread_mutex_unlock(rudSecLock_());
    rudFreeMasterCache_();
}
