// sec_ankdefault: authenticates users by name and password against users.xml
// with a user-name token carrying a password digest, then hands out a
// credential and a session key that later exchanges and the credential cache
// reuse. Process state, contexts, the user-name token and the entry.
#include "ank/kernel/modules/security/plugins/ankdefault/AnkDefault.h"

#include "ank/kernel/modules/security/plugins/ankdefault/Namespaces.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>

namespace ankdefault {

namespace {
// Holds the process-wide state and drives the log-on exchange. The entry fills the host's slot
// table, the initialize slots attach a zeroed context to a handle, clientStart builds a token and
// serverStart checks it. Both sides reach the same key, either derived from the password or
// carried inside an earlier credential, and compare a digest over the nonce, the creation time and
// that key, so the token carries no password. The entry must run before the slots, since contexts
// and buffers are allocated through the host table stored here. Tokens and most replies point into
// the context's output buffer and go stale when it grows or the context closes.
ProcessState processState;
const char PLUGIN_NAME[] = "ankdefault";
const char REJECTED = 'F';
}  // namespace

ProcessState& state() { return processState; }
// Copies the two functions from the current host table, so it is of use only after the entry has
// filled that table. encryptSlot and decryptSlot pass it on so that their results come from the
// host's allocator.
Allocator hostAllocator() { return Allocator{processState.host.malloc, processState.host.free}; }
int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// One null test covers three cases for the callers: a null handle, a failed host lookup, and a
// handle with no context attached, as closeContext leaves it.
SecContext* contextOf(sec_h handle) {
    void* context = nullptr;
    if (!handle || processState.host.getContext(handle, &context) != 0) return nullptr;
    return static_cast<SecContext*>(context);
}

// Never shrinks the buffer. Growing may move it, which makes a token or reply pointer handed out
// earlier invalid.
bool growOutBuffer(SecContext& context, size_t size) {
    if (size <= static_cast<size_t>(context.outBufferSize)) return true;
    // The size is kept in an int32_t, so anything larger could not be recorded.
    if (size > INT32_MAX) return false;
    // The result goes into its own variable first: when realloc fails, the old buffer is still
    // valid and still owned by the context.
    char* grown = static_cast<char*>(processState.host.realloc(context.outBuffer, size));
    if (!grown) return false;
    context.outBuffer = grown;
    context.outBufferSize = static_cast<int32_t>(size);
    return true;
}

// Takes ownership of `text`, which must come from the host's allocator because it is later
// released with the host's free. Null just drops the old credential. The old text is wiped and
// freed first, so `text` must not be the pointer already held. The stored length counts the
// terminating zero: "abc" gives 4.
void replaceCredential(SecContext& context, char* text) {
    if (context.credential) {
        OPENSSL_cleanse(context.credential, std::strlen(context.credential));
        processState.host.free(context.credential);
    }
    context.credential = text;
    context.credentialLength = text ? static_cast<int32_t>(std::strlen(text) + 1) : 0;
}

namespace {

// One item of the handle's list as text; false when it cannot be had.
bool askItem(sec_h handle, uint32_t id, std::string& value) {
    // The list is fetched first, then one item out of it; the item's block is this function's to
    // free.
    void* items = nullptr;
    if (processState.host.getItems(handle, &items) != 0) return false;
    void* block = nullptr;
    int32_t length = 0;
    // A block may be handed over even when the call fails or the length is negative, so it is
    // freed on this path as well. A null block of length zero passes as an empty value.
    if (processState.host.getItem(items, id, &block, &length) != 0 || length < 0 || (!block && length)) {
        if (block) processState.host.free(block);
        return false;
    }
    value.assign(static_cast<const char*>(block), static_cast<size_t>(length));
    if (block) {
        // The item may be the password, so the host's block is overwritten before it is released.
        OPENSSL_cleanse(block, static_cast<size_t>(length));
        processState.host.free(block);
    }
    return true;
}

// clear() only resets the size and leaves the characters in memory, hence the overwrite before it.
void ankDefaultWipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// The zeroes from calloc matter: null credential and buffer pointers, a zero buffer size and no
// flags but the kind let growOutBuffer and closeContext work on a context that has done nothing
// yet. If the host does not accept the context, no handle refers to it and it is freed here.
int openContext(sec_h handle, uint32_t kind) {
    SecContext* context = static_cast<SecContext*>(processState.host.calloc(1, sizeof(SecContext)));
    if (!context) return RC_NO_MEMORY;
    context->flags = kind;
    if (processState.host.setContext(handle, context) != 0) {
        processState.host.free(context);
        return RC_FAILED;
    }
    return RC_OK;
}

// Serves as finalizer for both client and server. The context is detached from the handle before
// anything is freed, so a later contextOf yields null instead of a dangling pointer; if detaching
// fails, nothing is freed.
int closeContext(sec_h handle) {
    SecContext* context = contextOf(handle);
    if (!context || processState.host.setContext(handle, nullptr) != 0) return RC_FAILED;
    replaceCredential(*context, nullptr);
    if (context->outBuffer) {
        OPENSSL_cleanse(context->outBuffer, static_cast<size_t>(context->outBufferSize));
        processState.host.free(context->outBuffer);
    }
    // The key and both user names lie inside the structure, so this one call wipes them too.
    OPENSSL_cleanse(context, sizeof *context);
    processState.host.free(context);
    return RC_OK;
}

// ------------------------------------------------------------ the token

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
using XPathContext = std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)>;

// Parses exactly these bytes (a trailing zero left out): no network, no
// entity substitution, no DTD loading.
Document parseBytes(const char* bytes, size_t length) {
    // clientStart counts the terminating zero in the token's length, and XML allows no zero byte.
    // Just one is dropped.
    if (length > 0 && bytes[length - 1] == '\0') --length;
    // xmlReadMemory takes an int length, so the bound has to be checked before the cast below.
    if (length == 0 || length > INT32_MAX) return Document(nullptr, xmlFreeDoc);
    return Document(xmlReadMemory(bytes, static_cast<int>(length), nullptr, nullptr, XML_PARSE_NONET),
                    xmlFreeDoc);
}

}  // namespace

// The text of the first element the expression selects, when its first
// child is a text node.
bool fieldOf(xmlXPathContext* xpath, const char* expression, std::string& value) {
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(BAD_CAST expression, xpath), xmlXPathFreeObject);
    // The type is tested before the node set is touched, and the set itself may be null when
    // nothing matches.
    if (!found || found->type != XPATH_NODESET || !found->nodesetval || found->nodesetval->nodeNr < 1) return false;
    const xmlNode* element = found->nodesetval->nodeTab[0];
    // An empty element has no children and fails here, as does one that starts with a comment or a
    // CDATA section. Only the first child is read: "a<b/>c" yields "a".
    if (!element->children || element->children->type != XML_TEXT_NODE || !element->children->content) return false;
    value = reinterpret_cast<const char*>(element->children->content);
    return true;
}

// The caller frees the result with xmlXPathFreeContext and must keep the document alive as long.
// XPath 1.0 ignores a document's default namespace, so unprefixed elements such as UsernameToken
// are found only through the prefixes bound here.
xmlXPathContext* newXPath(xmlDoc* document) {
    xmlXPathContext* xpath = xmlXPathNewContext(document);
    if (!xpath) return nullptr;
    xmlXPathRegisterNs(xpath, BAD_CAST "wsse", BAD_CAST SECEXT_NS);
    xmlXPathRegisterNs(xpath, BAD_CAST "wsu", BAD_CAST UTILITY_NS);
    xmlXPathRegisterNs(xpath, BAD_CAST "crv", BAD_CAST CRV_NS);
    return xpath;
}

namespace {

int clientInitialize(sec_h handle) { return openContext(handle, KIND_CLIENT); }

// A server context needs the directory parameter and a users file that exists as a regular file.
// stat follows symbolic links, so a link to a regular file passes.
int serverInitialize(sec_h handle) {
    struct stat info;
    if (!processState.hasDirectory || ::stat(usersFilePath(processState.directory).c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return RC_FAILED;
    return openContext(handle, KIND_SERVER);
}

// Builds the token under the key of a credential already held, or else under one derived from the
// user's password. That key stays in the context because clientStep needs it to open the session
// key in the reply. The outputs are cleared first, so a refused call leaves a null token and a
// zero length.
int clientStart(sec_h handle, char** token, int32_t* length) {
    if (token) *token = nullptr;
    if (length) *length = 0;
    SecContext* context = contextOf(handle);
    void* items = nullptr;
    if (!context || !token || !length || processState.host.getItems(handle, &items) != 0) return RC_REFUSED;
    // With a credential present, localUser and the key were set together with it by setCred or an
    // earlier exchange, so neither name nor password is asked for again.
    if (!context->credential || context->credentialLength == 0) {
        std::string user;
        // Item 1 is the user name. The limit keeps the copy below, with its zero, inside
        // localUser.
        if (!askItem(handle, 1, user) || user.size() > MAX_USER_CHARACTERS) return RC_REFUSED;
        std::memcpy(context->localUser, user.c_str(), user.size() + 1);
        context->flags |= FLAG_LOCAL_USER;
        std::string password;
        if (!askItem(handle, 3, password)) return RC_REFUSED;
        // The password is wiped before the result is looked at, so it is gone on success and on
        // failure alike.
        const bool derived = deriveKey(context->key, password.data(), password.size());
        ankDefaultWipe(password);
        if (!derived) return RC_REFUSED;
        context->flags |= FLAG_KEY;
    }
    std::string lifetime;
    // Item 4, the wanted credential lifetime in minutes, is optional; without it the token has no
    // CredentialTTL line.
    if (!askItem(handle, 4, lifetime)) lifetime.clear();

    unsigned char nonce[16];
    char created[TIME_TEXT_ROOM];
    std::string proof;
    // The proof covers the raw nonce bytes and exactly the time text that goes into the document,
    // so the server can recompute it from the fields it receives.
    if (!randomBytes(nonce, sizeof nonce) || formatTime(created, now()) < 0 ||
        !passwordProof(proof, nonce, sizeof nonce, created, std::strlen(created), context->key, KEY_BYTES))
        return RC_REFUSED;
    const std::string nonceText = base64EncodeText(nonce, sizeof nonce);

    std::string lifetimeLine;
    // The text is sent as a reparsed number and not as it came: "060" goes out as 60, while "0" or
    // "abc" adds no line.
    if (!lifetime.empty() && lifetime.size() <= 10 && std::atol(lifetime.c_str()) != 0)
        lifetimeLine = "  <crv:CredentialTTL>" + std::to_string(std::atoi(lifetime.c_str())) + "</crv:CredentialTTL>\n";
    std::string credentialLine;
    // The server opens this credential to recover the key that the proof above was made with.
    if (context->credential && context->credentialLength > 0)
        credentialLine = std::string("  <crv:Credential>") + context->credential + "</crv:Credential>\n";
    const std::string document = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                                 "<UsernameToken xmlns=\"" + SECEXT_NS + "\"\n" +
                                 " xmlns:wsu=\"" + UTILITY_NS + "\"\n" +
                                 " xmlns:crv=\"" + CRV_NS + "\">\n" +
                                 "  <Username>" + context->localUser + "</Username>\n" +
                                 "  <Password Type=\"" + PASSWORD_DIGEST_TYPE + "\">" + proof + "</Password>\n" +
                                 "  <Nonce EncodingType=\"wsse:Base64Binary\">" + nonceText + "</Nonce>\n" +
                                 "  <wsu:Created>" + created + "</wsu:Created>\n" + lifetimeLine + credentialLine +
                                 "</UsernameToken>\n";
    // The extra byte is the terminating zero, which the reported length counts too.
    if (!growOutBuffer(*context, document.size() + 1)) return RC_REFUSED;
    std::memcpy(context->outBuffer, document.c_str(), document.size() + 1);
    *token = context->outBuffer;
    *length = static_cast<int32_t>(document.size() + 1);
    return RC_CONTINUE;
}

// The one-byte reply naming why the token was refused.
int refuse(SecContext& context, char status, char** reply, int32_t* replyLength) {
    // When the buffer cannot grow, the caller's reply is left as serverStart set it, the static
    // 'F'. The result is RC_REFUSED either way.
    if (!growOutBuffer(context, 2)) return RC_REFUSED;
    context.outBuffer[0] = status;
    context.outBuffer[1] = '\0';
    *reply = context.outBuffer;
    *replyLength = 1;
    return RC_REFUSED;
}

// Checks the token stage by stage, and the status byte names the stage that failed: '3' for the
// creation time, '2' for the credential, '5' for the password lookup, 'F' for the rest. The name,
// key and authenticated flag are stored only after the proof has matched.
int serverStart(sec_h handle, const void* token, int32_t length, char** reply, int32_t* replyLength) {
    // Static because the pointer outlives the call. It becomes the reply at once, so each return
    // after the argument check has one to send.
    static char fallback[2] = {REJECTED, '\0'};
    if (!reply || !replyLength) return RC_MISSING_ARGUMENT;
    *reply = fallback;
    *replyLength = 1;
    SecContext* context = contextOf(handle);
    if (!context) return RC_REFUSED;
    // Drops what an earlier exchange on this handle left, so a refused token cannot leave the
    // previous user authenticated.
    context->remoteUser[0] = '\0';
    context->flags &= ~(FLAG_REMOTE_USER | FLAG_AUTHENTICATED);
    if (!token || length <= 0) return refuse(*context, REJECTED, reply, replyLength);

    Document document = parseBytes(static_cast<const char*>(token), static_cast<size_t>(length));
    if (!document) return refuse(*context, REJECTED, reply, replyLength);
    XPathContext xpath(newXPath(document.get()), xmlXPathFreeContext);
    if (!xpath) return refuse(*context, REJECTED, reply, replyLength);
    std::string user, password, nonceText, created, credential, lifetime;
    const bool complete = fieldOf(xpath.get(), "/wsse:UsernameToken/wsse:Username", user) &&
                          fieldOf(xpath.get(), "/wsse:UsernameToken/wsse:Password", password) &&
                          fieldOf(xpath.get(), "/wsse:UsernameToken/wsse:Nonce", nonceText) &&
                          fieldOf(xpath.get(), "/wsse:UsernameToken/wsu:Created", created);
    // The credential and its lifetime are optional, so their absence does not count against
    // `complete`.
    fieldOf(xpath.get(), "/wsse:UsernameToken/crv:Credential", credential);
    const bool hasLifetime = fieldOf(xpath.get(), "/wsse:UsernameToken/crv:CredentialTTL", lifetime);
    if (!complete) return refuse(*context, REJECTED, reply, replyLength);

    const int64_t createdTime = parseTime(created.c_str());
    // Positive when the client's clock is ahead, negative for an older token. Both limits are
    // inclusive: with the default 36000 seconds a token exactly ten hours old passes, and one
    // second more gives '3'. A time that reads as 0 is refused too.
    const int64_t skew = createdTime - now();
    if (createdTime == 0 || skew > processState.tolerance || -skew > processState.tolerance)
        return refuse(*context, '3', reply, replyLength);

    unsigned char proofKey[KEY_BYTES];
    if (!credential.empty()) {
        std::string credentialUser, expiry;
        // The credential opens only under the key derived from this user's password in the users
        // file, so it stops working once that password changes. The name sealed inside must equal
        // the claimed one, and an expiry in the current second still passes. On success proofKey
        // holds the credential's session key.
        if (decodeCredential(credential, user, credentialUser, expiry, proofKey) != RC_OK || credentialUser != user ||
            parseTime(expiry.c_str()) < now())
            return refuse(*context, '2', reply, replyLength);
    } else {
        std::string stored;
        // Without a credential the key is derived from the stored password, the same way
        // clientStart derives it from the typed one.
        if (!lookupPassword(processState.directory, user, stored)) return refuse(*context, '5', reply, replyLength);
        const bool derived = deriveKey(proofKey, stored.data(), stored.size());
        ankDefaultWipe(stored);
        if (!derived) return refuse(*context, REJECTED, reply, replyLength);
    }

    // The client digested the raw nonce, so the base64 text is decoded first; the creation time
    // enters the digest as the received text.
    const std::string nonce = base64DecodeText(nonceText);
    std::string expected;
    const bool computed =
        passwordProof(expected, nonce.data(), nonce.size(), created.data(), created.size(), proofKey, KEY_BYTES);
    // The whole proof must match: the same length and every byte.
    if (!computed || password.size() != expected.size() ||
        CRYPTO_memcmp(password.data(), expected.data(), expected.size()) != 0) {
        OPENSSL_cleanse(proofKey, sizeof proofKey);
        return refuse(*context, REJECTED, reply, replyLength);
    }
    // Bounds the copy into remoteUser below.
    if (user.size() > MAX_USER_CHARACTERS) return refuse(*context, REJECTED, reply, replyLength);
    std::memcpy(context->remoteUser, user.c_str(), user.size() + 1);
    // Must come before buildCredentialReply, which seals the new session key under this key and
    // looks up remoteUser.
    std::memcpy(context->key, proofKey, KEY_BYTES);
    OPENSSL_cleanse(proofKey, sizeof proofKey);
    context->flags |= FLAG_REMOTE_USER | FLAG_KEY | FLAG_AUTHENTICATED;
    buildCredentialReply(*context, hasLifetime ? lifetime.c_str() : nullptr, hasLifetime ? lifetime.size() : 0,
                         reply, replyLength);
    return RC_DONE;
}

// The server side is finished after serverStart, so a further step is refused. It also takes the
// authenticated flag away, after which signSlot and verifySlot answer RC_NOT_AUTHENTICATED.
int serverStep(sec_h handle, const void*, int32_t, char** reply, int32_t* replyLength) {
    static char rejected[2] = {REJECTED, '\0'};
    if (reply) *reply = rejected;
    if (replyLength) *replyLength = 1;
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    context->flags &= ~FLAG_AUTHENTICATED;
    return RC_REFUSED;
}

// Hands out a pointer into the context, not a copy: it is valid until closeContext, and its text
// changes when clientStart or setCred writes a new name.
int localUsername(sec_h handle, char** name) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_LOCAL_USER)) return RC_USER_NOT_SET;
    *name = context->localUser;
    return RC_OK;
}

// The flag is set only once a proof has matched, so the name from a refused token is not reported.
// The pointer lives as long as the context.
int remoteUsername(sec_h handle, char** name) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_REMOTE_USER)) return RC_USER_NOT_SET;
    *name = context->remoteUser;
    return RC_OK;
}

// clientStep sets the value; before that it is the 0 from calloc.
int failReason(sec_h handle, int32_t* reason) {
    SecContext* context = contextOf(handle);
    if (!context || !reason) return RC_FAILED;
    *reason = context->failReason;
    return RC_OK;
}

// libxml2 is shared with the host (hux among them) and wants its clean-up
// once at process end, so it is not called here.
int pluginFinalize() {
    // Without a directory serverInitialize fails until the entry runs again. The host table is
    // kept, so contexts still open can be closed.
    processState.directory.clear();
    processState.hasDirectory = false;
    return RC_OK;
}

}  // namespace
}  // namespace ankdefault

using namespace ankdefault;

// Sets the process state back to its defaults before reading the parameter, so a second call keeps
// nothing of the first. A null `param` leaves no directory, and then only client contexts can be
// opened.
extern "C" __attribute__((visibility("default"))) int sec_plugin_initialize(const SecPluginHostTable* table,
                                                                            const char* param, SecPluginOps* ops) {
    if (!ops) return RC_MISSING_ARGUMENT;
    ProcessState& process = state();
    process.tolerance = DEFAULT_TOLERANCE_SECONDS;
    process.hasDirectory = false;
    process.directory.clear();
    if (param) {
        // "dir[,minutes]": a positive number of minutes replaces the window.
        std::string copy(param);
        const size_t comma = copy.find(',');
        if (comma != std::string::npos) {
            // Only the first comma splits: "/srv/ank,5" gives the directory "/srv/ank" and a
            // window of 300 seconds. "0", "-3" or "x" after the comma keeps the default.
            const long minutes = std::atol(copy.c_str() + comma + 1);
            if (minutes > 0) process.tolerance = static_cast<int64_t>(minutes) * 60;
            copy.resize(comma);
        }
        process.directory = copy;
        process.hasDirectory = true;
    }
    xmlInitParser();
    // Checks that the loaded libxml2 is compatible with the headers used in the build.
    LIBXML_TEST_VERSION;
    // An empty allocation entry falls back to the C runtime's.
    process.host = table ? *table : SecPluginHostTable{};
    // Only the allocation entries have a fallback. The context and item functions do not, so the
    // host must supply them before it uses a slot.
    if (!process.host.calloc) process.host.calloc = std::calloc;
    if (!process.host.malloc) process.host.malloc = std::malloc;
    if (!process.host.free) process.host.free = std::free;
    if (!process.host.realloc) process.host.realloc = std::realloc;
    if (!process.host.strdup) process.host.strdup = ::strdup;
    // Slots not assigned below stay null, and so do all of them if copying the name fails.
    std::memset(ops, 0, sizeof *ops);
    ops->name = process.host.strdup(PLUGIN_NAME);
    if (!ops->name) return RC_NO_MEMORY;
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
    ops->encrypt = encryptSlot;
    ops->decrypt = decryptSlot;
    ops->sign = signSlot;
    ops->verify = verifySlot;
    ops->get_cred = getCred;
    ops->set_cred = setCred;
    ops->save_cred = saveCred;
    ops->read_cred = readCred;
    ops->remove_cred = removeCred;
    ops->free_cred = freeCred;
    ops->failreason = failReason;
    return RC_OK;
}
