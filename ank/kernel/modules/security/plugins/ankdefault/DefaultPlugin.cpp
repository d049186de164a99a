// sec_ank_default: the stack's default security plug-in. A server context
// checks a client's credential token against the users file; a client
// context makes tokens from the user name and password its items answer, or
// hands out the credential token it holds. File and token forms: guard.h.
#include "GuardChecks.h"
#include "Token.h"
#include "sec_plugin.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char PLUGIN_NAME[] = "sec_ank_default";
// Starts with a slash because homeFile appends it straight to HOME: a HOME of /srv/app gives
// /srv/app/.kelo.token.
const char TOKEN_CACHE[] = "/.kelo.token";
const char CLIENT_CREDENTIAL[] = "/.kelo.credential";

// Failure reasons of a client exchange, by the reply's status byte.
enum : int32_t { REASON_ACCEPTED = 0, REASON_REJECTED = 1, REASON_NO_REPLY = 4 };

// One table for the whole process, filled by sec_plugin_initialize. The slots reach contexts,
// items and memory through it, so none of them may run before that call has succeeded.
SecPluginHostTable host;

// OPENSSL_cleanse is used because a plain memset just before the string goes could be optimised
// away; clear() alone would leave the bytes in memory.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// The state behind one host handle, for either side of an exchange; the client flag tells which
// half is in use. openContext creates it and closeContext deletes it, so pointers handed out from
// its strings last no longer than that.
struct Context {
    bool client = false;
    // Server side.
    std::string remoteUser;  // of the last accepted token
    int32_t failReason = 0;
    // Gives serverStart a non-null address to return with a reply length of 0, valid as long as
    // the context.
    char emptyReply[1] = {'\0'};
    // Client side: every token made stays put (a list) until finalisation.
    std::list<std::string> tokens;
    std::string credential;  // a token held (set, stepped or read from the cache)
    std::string localUser;
    std::string cachedUser;  // from the client credential file, until a token is made
    std::string cachedPassword;
    int32_t reason = REASON_ACCEPTED;

    // The secrets are overwritten here, so closing a context is enough to clear the tokens, the
    // held credential and the cached password.
    ~Context() {
        for (std::string& token : tokens) wipe(token);
        wipe(credential);
        wipe(cachedPassword);
    }
};

// Null for a null handle, for a host lookup that fails, and for a handle whose context is unset,
// so callers need just one test.
Context* contextOf(sec_h handle) {
    void* context = nullptr;
    if (!handle || host.getContext(handle, &context) != SEC_OK) return nullptr;
    return static_cast<Context*>(context);
}

// Keeps client slots off a server context: the handle type is the same for both, and only the flag
// tells them apart.
Context* clientOf(sec_h handle) {
    Context* context = contextOf(handle);
    return context && context->client ? context : nullptr;
}

int openContext(sec_h handle, bool client) {
    if (!handle) return SEC_BAD_ARGUMENT;
    // The nothrow form turns a failed allocation of the context into SEC_NO_MEMORY instead of an
    // exception crossing into the host.
    Context* context = new (std::nothrow) Context;
    if (!context) return SEC_NO_MEMORY;
    context->client = client;
    host.setContext(handle, context);
    return SEC_OK;
}

int closeContext(sec_h handle) {
    Context* context = contextOf(handle);
    if (!context) return SEC_FAILED;
    // The host's pointer is cleared before the delete, so that the handle is not left pointing at
    // freed memory.
    host.setContext(handle, nullptr);
    delete context;
    return SEC_OK;
}

enum class Asked { Given, Failed, NotRegistered };

// The item's value through the host; an item not in the list is told apart
// from one whose function fails.
Asked askItem(sec_h handle, uint32_t id, std::string& value) {
    // Cleared first, so that the caller holds an empty string, not an older value, whenever the
    // answer is not Given.
    value.clear();
    void* items = nullptr;
    host.getItems(handle, &items);
    bool registered = false;
    // The item list ends at an entry whose id is 0; a null list counts as having no entries.
    for (auto* entry = static_cast<const sec_callback_entry*>(items); entry && entry->id != 0; ++entry)
        if (static_cast<uint32_t>(entry->id) == id) registered = true;
    if (!registered) return Asked::NotRegistered;
    void* block = nullptr;
    int32_t length = 0;
    const bool given = host.getItem(items, id, &block, &length) == SEC_OK;
    // An empty value is a valid answer, with or without a block. A negative or oversized length,
    // or a positive length without a block, makes the answer Failed.
    const bool usable = given && length >= 0 && length <= SEC_MAX_CREDENTIAL_BYTES && (block || length == 0);
    if (usable && length > 0) value.assign(static_cast<const char*>(block), static_cast<size_t>(length));
    if (block) {
        // The block may hold a password, so it is overwritten before it is freed. That happens
        // only when the reported length is within bounds, since an absurd length would write past
        // the block; the block is freed in either case.
        if (length > 0 && length <= SEC_MAX_CREDENTIAL_BYTES) OPENSSL_cleanse(block, static_cast<size_t>(length));
        host.free(block);
    }
    return usable ? Asked::Given : Asked::Failed;
}

// Returns an empty string when HOME is unset or empty, which callers treat as having no file.
std::string homeFile(const char* name) {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + name : std::string();
}

// Tests the form alone; the mac and the age of a token are checked on the server side by
// guard::verifyToken.
bool isToken(const std::string& text) {
    guard::ParsedToken parsed;
    return guard::parseToken(text.data(), text.size(), parsed) == 0;
}

std::string tokenUser(const std::string& token) {
    guard::ParsedToken parsed;
    return guard::parseToken(token.data(), token.size(), parsed) == 0 ? parsed.user : std::string();
}

// Hands out a token that stays the context's until finalisation.
int handOut(Context& context, const std::string& token, char** out, int32_t* length) {
    // A copy is stored, because the argument may be the context's own credential, which can be
    // wiped or replaced later. Adding to a list leaves earlier elements where they are, so
    // pointers from earlier starts stay valid.
    context.tokens.push_back(token);
    std::string& kept = context.tokens.back();
    *out = &kept[0];
    *length = static_cast<int32_t>(kept.size());
    context.localUser = tokenUser(kept);
    // SEC_CONTINUE tells the caller that a reply is still expected; clientStep takes it.
    return SEC_CONTINUE;
}

// Writes the text to the file through a private temporary file, mode 0600.
bool writePrivateFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, so the text only goes
    // into a file created here, with its mode set from the start.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        // A write cut short by a signal is tried again, and a partial write moves the offset on.
        // For 100 bytes of which 60 were taken, the next round writes the remaining 40.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    // The data is flushed before the rename. The rename then replaces the old file in one step, so
    // a reader sees the old text or the new, not a half-written file.
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// A token cache file: one well-formed token, mode 0600 or narrower.
bool readTokenCache(const std::string& path, std::string& token) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info;
    // One byte larger than the longest token, so that a file that is too long shows up as a count
    // above MAX_TOKEN_BYTES instead of being cut to fit.
    char buffer[guard::MAX_TOKEN_BYTES + 1];
    ssize_t count = -1;
    // The open descriptor is examined, not the path, so the file checked is the file read. Any
    // group or other permission bit refuses it: 0600 and 0400 pass, 0640 does not.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & (S_IRWXG | S_IRWXO)))
        count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (count <= 0 || static_cast<size_t>(count) > guard::MAX_TOKEN_BYTES) return false;
    token.assign(buffer, static_cast<size_t>(count));
    return isToken(token);
}

// ------------------------------------------------------------------ slots

int pluginFinalize() { return SEC_OK; }

int clientInitialize(sec_h handle) { return openContext(handle, true); }

// Picks the source of the token in a fixed order: the user name and password from the items, then
// a held credential, then the pair that readCredential cached.
int clientStart(sec_h handle, char** token, int32_t* length) {
    Context* context = clientOf(handle);
    if (!context) return SEC_REFUSED;
    std::string user;
    std::string password;
    std::string lifetime;
    // The user and password items must be registered and must answer, though the answer may be
    // empty. The lifetime item may be missing, but one that is registered and fails stops the
    // start.
    if (askItem(handle, SEC_CREDENTIAL_USER, user) != Asked::Given ||
        askItem(handle, SEC_CREDENTIAL_PASSWORD, password) != Asked::Given ||
        askItem(handle, SEC_CREDENTIAL_LIFETIME, lifetime) == Asked::Failed) {
        wipe(password);
        return SEC_NO_CREDENTIAL;
    }
    // One empty value is enough to drop both, so a user name from the items is not combined with a
    // password from the cached pair.
    if (user.empty() || password.empty()) {
        wipe(password);
        if (!context->credential.empty()) return handOut(*context, context->credential, token, length);
        if (context->cachedUser.empty()) return SEC_NO_CREDENTIAL;
        user = context->cachedUser;
        password = context->cachedPassword;
    }
    std::string made;
    const int32_t result = guard::makeToken(user, password, made);
    // Only the local copy goes; the cached password stays in the context, so a later start can
    // make a fresh token from it.
    wipe(password);
    if (result != 0) return SEC_REFUSED;
    return handOut(*context, made, token, length);
}

// Ends the client's side. The outcome is returned and also kept in the context's reason, which
// failReason reports afterwards.
int clientStep(sec_h handle, const void* reply, int32_t length, char**, int32_t*) {
    Context* context = clientOf(handle);
    if (!context) return SEC_REFUSED;
    if (!reply || length <= 0) {
        context->reason = REASON_NO_REPLY;
        return SEC_NO_CREDENTIAL;
    }
    const std::string text(static_cast<const char*>(reply), static_cast<size_t>(length));
    // A reply that parses as a token is taken as the new credential before its first byte is
    // looked at as a status.
    if (isToken(text)) {
        wipe(context->credential);
        context->credential = text;
        context->localUser = tokenUser(text);
        context->reason = REASON_ACCEPTED;
        return SEC_DONE;
    }
    switch (text[0]) {
    case 'O':
        context->reason = REASON_ACCEPTED;
        return SEC_DONE;
    case '2':
    case '3':
    case '5':
        // The digit itself becomes the reason, so '3' gives 3. A '4' gives REASON_NO_REPLY, the
        // same value as for an empty reply, and an unlisted byte gives REASON_REJECTED.
        context->reason = text[0] - '0';
        return SEC_REFUSED;
    case '4':
        context->reason = REASON_NO_REPLY;
        return SEC_REFUSED;
    default:
        context->reason = REASON_REJECTED;
        return SEC_REFUSED;
    }
}

int serverInitialize(sec_h handle) { return openContext(handle, false); }

int serverStart(sec_h handle, const void* token, int32_t length, char** reply, int32_t* replyLength) {
    Context* context = contextOf(handle);
    if (!context || context->client) return SEC_REFUSED;
    std::string user;
    // A negative length is passed on as 0, because the cast to size_t would turn it into a huge
    // one.
    const int32_t result = guard::verifyToken(token, length > 0 ? static_cast<size_t>(length) : 0, user);
    // verifyToken leaves the name empty on failure, so a refused token also removes the name of an
    // earlier accepted one, and remoteUsername then fails.
    context->remoteUser = user;
    context->failReason = result;
    // The reply is empty: the caller keeps the client's own token.
    *reply = context->emptyReply;
    *replyLength = 0;
    return result == 0 ? SEC_DONE : SEC_REFUSED;
}

// The exchange has one step: there is nothing further to take.
int serverStep(sec_h, const void*, int32_t, char**, int32_t*) { return SEC_REFUSED; }

// Points into the context, so the caller must not free the name, and it changes when another token
// is handed out or stepped in.
int localUsername(sec_h handle, char** name) {
    Context* context = clientOf(handle);
    if (!context || context->localUser.empty()) return SEC_NO_USER_NAME;
    *name = &context->localUser[0];
    return SEC_OK;
}

int remoteUsername(sec_h handle, char** name) {
    Context* context = contextOf(handle);
    if (!context || context->client || context->remoteUser.empty()) return SEC_FAILED;
    *name = &context->remoteUser[0];
    return SEC_OK;
}

int getCredential(sec_h handle, void** data, int32_t* length) {
    Context* context = clientOf(handle);
    if (!context) return SEC_FAILED;
    // A held credential wins over the newest token made. With neither, the reference falls on the
    // empty credential, which the next test refuses.
    const std::string& held = !context->credential.empty() ? context->credential
                              : !context->tokens.empty()   ? context->tokens.back()
                                                           : context->credential;
    if (held.empty()) return SEC_FAILED;
    // The copy comes from the host's allocator and passes to the caller. It carries a closing null
    // byte that the reported length leaves out.
    char* copy = static_cast<char*>(host.malloc(held.size() + 1));
    if (!copy) return SEC_NO_MEMORY;
    std::memcpy(copy, held.c_str(), held.size() + 1);
    *data = copy;
    *length = static_cast<int32_t>(held.size());
    return SEC_OK;
}

int setCredential(sec_h handle, const void* data, int32_t length) {
    Context* context = clientOf(handle);
    if (!context || !data || length <= 0) return SEC_FAILED;
    std::string text(static_cast<const char*>(data), static_cast<size_t>(length));
    // Accepts a length that counts the closing null byte; just one such byte is dropped.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    // The form is checked before the old credential is wiped, so a refused call leaves the held
    // one as it was.
    if (!isToken(text)) return SEC_FAILED;
    wipe(context->credential);
    context->credential = text;
    return SEC_OK;
}

int saveCredential(sec_h handle) {
    Context* context = clientOf(handle);
    const std::string path = homeFile(TOKEN_CACHE);
    if (!context || path.empty()) return SEC_FAILED;
    const std::string& held = !context->credential.empty() ? context->credential
                              : !context->tokens.empty()   ? context->tokens.back()
                                                           : context->credential;
    if (held.empty()) return SEC_FAILED;
    return writePrivateFile(path, held) ? SEC_OK : SEC_FAILED;
}

// Tries the token cache first and falls back to the user name and password file. The fallback only
// stores the pair; clientStart makes the token from it.
int readCredential(sec_h handle) {
    Context* context = clientOf(handle);
    if (!context) return SEC_FAILED;
    std::string token;
    if (readTokenCache(homeFile(TOKEN_CACHE), token)) {
        wipe(context->credential);
        context->credential = token;
        return SEC_OK;
    }
    const std::string path = homeFile(CLIENT_CREDENTIAL);
    std::string user;
    std::string password;
    if (path.empty() || guard::readClientCredential(path, user, password) != 0) return SEC_FAILED;
    context->cachedUser = user;
    wipe(context->cachedPassword);
    context->cachedPassword = password;
    wipe(password);
    return SEC_OK;
}

int removeCredential(sec_h handle) {
    if (!clientOf(handle)) return SEC_FAILED;
    const std::string path = homeFile(TOKEN_CACHE);
    // A cache file that does not exist counts as removed, so the call can be repeated.
    if (path.empty() || (::unlink(path.c_str()) != 0 && errno != ENOENT)) return SEC_FAILED;
    return SEC_OK;
}

// Drops the held credential only. Tokens already handed out stay in the list, as callers may still
// point at them.
int freeCredential(sec_h handle) {
    Context* context = clientOf(handle);
    if (!context) return SEC_FAILED;
    wipe(context->credential);
    return SEC_OK;
}

int failReason(sec_h handle, int32_t* reason) {
    Context* context = contextOf(handle);
    if (!context) return SEC_FAILED;
    *reason = context->client ? context->reason : context->failReason;
    return SEC_OK;
}

}  // namespace

// Fills in the host table first and the slots after it, so on a refusal the ops are left
// untouched. The name needs C linkage and default visibility to be found by a dynamic symbol
// lookup.
extern "C" __attribute__((visibility("default"))) int sec_plugin_initialize(const SecPluginHostTable* table,
                                                                            const char*, SecPluginOps* ops) {
    if (!ops) return SEC_BAD_ARGUMENT;
    host = SecPluginHostTable{std::calloc, std::malloc, std::free, std::realloc, ::strdup,
                              nullptr,     nullptr,     nullptr,   nullptr};
    if (table) {
        // An empty allocation entry falls back to the C runtime's.
        if (table->calloc) host.calloc = table->calloc;
        if (table->malloc) host.malloc = table->malloc;
        if (table->free) host.free = table->free;
        if (table->realloc) host.realloc = table->realloc;
        if (table->strdup) host.strdup = table->strdup;
        // These four have no fallback. They stay null when the table is missing or leaves them
        // empty, and the check below then refuses the plug-in.
        host.getItem = table->getItem;
        host.getContext = table->getContext;
        host.getItems = table->getItems;
        host.setContext = table->setContext;
    }
    if (!host.getItem || !host.getContext || !host.getItems || !host.setContext) return SEC_BAD_ARGUMENT;
    // Copied with the host's strdup, so the string comes from the host's allocator whenever the
    // host supplies one.
    ops->name = host.strdup(PLUGIN_NAME);
    ops->finalize = pluginFinalize;
    ops->client_initialize = clientInitialize;
    ops->client_start = clientStart;
    ops->client_step = clientStep;
    ops->client_finalize = closeContext;
    ops->server_initialize = serverInitialize;
    ops->server_start = serverStart;
    ops->server_step = serverStep;
    ops->server_finalize = closeContext;
    ops->local_username = localUsername;
    ops->remote_username = remoteUsername;
    // No encryption or signing: slots 12 to 15 stay empty.
    ops->get_cred = getCredential;
    ops->set_cred = setCredential;
    ops->save_cred = saveCredential;
    ops->read_cred = readCredential;
    ops->remove_cred = removeCredential;
    ops->free_cred = freeCredential;
    ops->failreason = failReason;
    return SEC_OK;
}
