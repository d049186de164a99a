// The credential token: the server's reply after an accepted token, the
// credential only the server can open, the client's handling of the reply,
// and the data operations under the context's key.
#include "ank/kernel/modules/security/plugins/ankdefault/AnkDefault.h"

#include "ank/kernel/modules/security/plugins/ankdefault/Namespaces.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ankdefault {

namespace {

// Issues, opens and takes in credentials, and runs the data operations under the context's key.
// After an accepted token the server makes a new session key and seals it twice: under the current
// key for the client, and inside a credential under the user's password-derived key, which the
// client stores but cannot read as such. clientStep opens the first copy, and decodeCredential
// opens the second when the client presents the credential later. Both sides then replace their
// context key with the session key, so they must switch at the same point of the exchange.
constexpr size_t MAX_REPLY_CHARACTERS = 800;
constexpr size_t CREDENTIAL_MAX_EXPIRY_CHARACTERS = 25;
constexpr size_t SIGNATURE_BYTES = DIGEST_BYTES;
const char CREDENTIAL_QUOTE = '"';

void credentialWipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// The key derived from the user's password in the users file.
int userKey(const std::string& user, unsigned char key[KEY_BYTES]) {
    // The key follows the password found at the time of the call, so credentials sealed under an
    // earlier password no longer open. RC_NO_ENTRY means no password was found for the name,
    // RC_NO_MEMORY that the derivation failed.
    std::string password;
    if (!lookupPassword(state().directory, user, password)) return RC_NO_ENTRY;
    const bool derived = deriveKey(key, password.data(), password.size());
    credentialWipe(password);
    return derived ? RC_OK : RC_NO_MEMORY;
}

// base64 of encryptBuffer(data) under the key; empty when it fails.
std::string sealText(const void* data, size_t length, const unsigned char key[KEY_BYTES]) {
    // No allocator is passed here, so the result is released with std::free; encryptSlot passes
    // the host's allocator instead.
    unsigned char* sealed = nullptr;
    size_t sealedLength = 0;
    if (encryptBuffer(data, length, &sealed, &sealedLength, key) != 0) return std::string();
    std::string text = base64EncodeText(sealed, sealedLength);
    std::free(sealed);
    return text;
}

// The plaintext of base64 `text` under the key; false when it does not open.
bool openText(const std::string& text, const unsigned char key[KEY_BYTES], std::string& plain) {
    const std::string sealed = base64DecodeText(text);
    unsigned char* opened = nullptr;
    size_t openedLength = 0;
    // On failure `plain` is left as it was.
    if (decryptBuffer(sealed.data(), sealed.size(), &opened, &openedLength, key) != 0) return false;
    plain.assign(reinterpret_cast<char*>(opened), openedLength);
    // The opened bytes hold a session key, so the buffer is wiped once they are copied.
    OPENSSL_cleanse(opened, openedLength);
    std::free(opened);
    return true;
}

// user"expiry" and the 16 key bytes, under the user's password-derived key.
int buildCredential(const std::string& user, const std::string& expiry, const unsigned char sessionKey[KEY_BYTES],
                    std::string& text) {
    unsigned char key[KEY_BYTES];
    if (int result = userKey(user, key)) return result;
    // The key bytes are raw and may themselves contain a quote or a zero. They therefore come
    // last, and decodeCredential splits at the first two quotes and checks the length of what
    // remains.
    std::string plain = user + CREDENTIAL_QUOTE + expiry + CREDENTIAL_QUOTE + std::string(reinterpret_cast<const char*>(sessionKey), KEY_BYTES);
    text = sealText(plain.data(), plain.size(), key);
    credentialWipe(plain);
    OPENSSL_cleanse(key, sizeof key);
    // sealText reports failure as an empty text.
    return text.empty() ? RC_NO_MEMORY : RC_OK;
}

int setReply(SecContext& context, const std::string& text, char** reply, int32_t* replyLength) {
    // Reserves at least 801 bytes, room for the longest credential reply and its zero, so later
    // replies up to that size need no new allocation.
    if (!growOutBuffer(context, std::max<size_t>(text.size() + 1, MAX_REPLY_CHARACTERS + 1))) return RC_NO_MEMORY;
    std::memcpy(context.outBuffer, text.c_str(), text.size() + 1);
    *reply = context.outBuffer;
    *replyLength = static_cast<int32_t>(text.size() + 1);
    return RC_OK;
}

}  // namespace

// Returns RC_OK in every case and always sets a reply, because the user has already been accepted
// when it is called. Failing to make a credential only means that none is handed out.
int buildCredentialReply(SecContext& context, const char* lifetime, size_t lifetimeLength, char** reply,
                         int32_t* replyLength) {
    // The lifetime is in minutes and comes from the client's token: "60" asks for an hour, while
    // "abc", "-5" or more than ten characters asks for nothing.
    const long minutes = lifetime && lifetimeLength >= 1 && lifetimeLength <= 10 ? std::atol(lifetime) : 0;
    if (minutes > 0) {
        unsigned char sessionKey[KEY_BYTES];
        std::string sessionText, credential;
        // Formatted once, because the same text goes into the sealed credential and into the
        // readable field from which the client takes its expiry.
        const std::string expiry = formatTimeText(now() + static_cast<int64_t>(minutes) * 60);
        // context.key is still the key that proved the token, the one the client also holds. The
        // credential is sealed under the key derived from remoteUser's password instead, so both
        // must be set before this call.
        if (randomBytes(sessionKey, KEY_BYTES) && !expiry.empty() &&
            !(sessionText = sealText(sessionKey, KEY_BYTES, context.key)).empty() &&
            buildCredential(context.remoteUser, expiry, sessionKey, credential) == RC_OK) {
            // The leading 'O' is the status byte; the XML starts at the second byte, where
            // clientStep begins to parse.
            const std::string text = std::string("O<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                                     "<CredentialToken xmlns=\"" + CRV_NS + "\"\n" +
                                     "xmlns:wsu=\"" + UTILITY_NS + "\">\n" +
                                     "  <SessionKey>" + sessionText + "</SessionKey>\n" +
                                     "  <Credential>" + credential + "</Credential>\n" +
                                     "  <wsu:CredentialExpireTime>" + expiry + "</wsu:CredentialExpireTime>\n" +
                                     "</CredentialToken>\n";
            // A reply over 800 characters is not sent, and the bare "O" takes its place.
            if (text.size() <= MAX_REPLY_CHARACTERS && setReply(context, text, reply, replyLength) == RC_OK) {
                // The key changes only once the reply is in place. With the bare "O" neither side
                // switches, so both go on with the key that proved the token.
                std::memcpy(context.key, sessionKey, KEY_BYTES);
                OPENSSL_cleanse(sessionKey, sizeof sessionKey);
                return RC_OK;
            }
        }
        OPENSSL_cleanse(sessionKey, sizeof sessionKey);
    }
    // No lifetime asked for, or no credential could be made: the bare "O",
    // the status alone.
    if (setReply(context, "O", reply, replyLength) == RC_OK) {
        *replyLength = 1;
    } else {
        // Reached when the output buffer cannot grow; a static reply needs no allocation. The
        // length is 1 here as in the branch above, since clientStep takes exactly one byte as
        // acceptance without a credential.
        static char accepted[2] = {'O', '\0'};
        *reply = accepted;
        *replyLength = 1;
    }
    return RC_OK;
}

// `user` only selects the key. The sealed name and the expiry are handed back unjudged, and
// serverStart compares them. The outputs are written only after every check has passed.
int decodeCredential(const std::string& text, const std::string& user, std::string& credentialUser,
                     std::string& expiry, unsigned char sessionKey[KEY_BYTES]) {
    unsigned char key[KEY_BYTES];
    if (int result = userKey(user, key)) return result;
    std::string plain;
    const bool opened = openText(text, key, plain);
    OPENSSL_cleanse(key, sizeof key);
    if (!opened) return RC_FAILED;
    const size_t first = plain.find(CREDENTIAL_QUOTE);
    if (first == std::string::npos) return credentialWipe(plain), RC_FAILED;
    if (first > MAX_USER_CHARACTERS) return credentialWipe(plain), RC_NAME_TOO_LONG;
    const size_t second = plain.find(CREDENTIAL_QUOTE, first + 1);
    // For "bob" and an expiry of 20 characters the quotes are at 3 and 24, and a plaintext of 41
    // bytes leaves 41 - 24 - 1 = 16 for the key. Any other remainder is refused, so the copy below
    // reads exactly KEY_BYTES.
    if (second == std::string::npos || second - first - 1 > CREDENTIAL_MAX_EXPIRY_CHARACTERS ||
        plain.size() - second - 1 != KEY_BYTES)
        return credentialWipe(plain), RC_FAILED;
    credentialUser = plain.substr(0, first);
    expiry = plain.substr(first + 1, second - first - 1);
    std::memcpy(sessionKey, plain.data() + second + 1, KEY_BYTES);
    credentialWipe(plain);
    return RC_OK;
}

// Reads the server's answer: a status byte, optionally followed by a document with the session key
// and the credential. The context must still hold the key that clientStart used, because the
// session key is sealed under it.
int clientStep(sec_h handle, const void* reply, int32_t length, char**, int32_t*) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_REFUSED;
    if (!reply || length <= 0) {
        // An empty reply gets the same reason as the status '4'.
        context->failReason = 4;
        return RC_REFUSED;
    }
    const char* bytes = static_cast<const char*>(reply);
    switch (bytes[0]) {
    case 'O': context->failReason = 0; break;
    case '2': context->failReason = 2; break;
    case '3': context->failReason = 3; break;
    case '4': context->failReason = 4; break;
    case '5': context->failReason = 5; break;
    // Covers 'F' and any status not listed above.
    default: context->failReason = 1; break;
    }
    if (context->failReason != 0) return RC_REFUSED;
    // Accepted without a credential: the key from clientStart stays in use.
    if (length == 1) {
        context->flags |= FLAG_AUTHENTICATED;
        return RC_DONE;
    }
    // The document between the status byte and the terminating zero, parsed
    // from exactly those bytes: no network, no entities, no DTD.
    size_t documentLength = static_cast<size_t>(length) - 1;
    // The length is at least 2 here, so this cannot go below zero. A reply of 500 bytes made by
    // setReply leaves 498 for the document: one byte less for the status, one for the zero.
    if (bytes[length - 1] == '\0') --documentLength;
    if (documentLength == 0) return RC_REPLY_UNUSABLE;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(bytes + 1, static_cast<int>(documentLength), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
    if (!document) return RC_REPLY_UNUSABLE;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> xpath(newXPath(document.get()),
                                                                          xmlXPathFreeContext);
    std::string sessionText, credential, expiry;
    if (!xpath || !fieldOf(xpath.get(), "/crv:CredentialToken/crv:SessionKey", sessionText) ||
        !fieldOf(xpath.get(), "/crv:CredentialToken/crv:Credential", credential) ||
        !fieldOf(xpath.get(), "/crv:CredentialToken/wsu:CredentialExpireTime", expiry))
        return RC_REPLY_UNUSABLE;
    std::string sessionKey;
    // Fails when the two sides do not hold the same key. The size test keeps the copy into the
    // context's key within what was opened.
    if (!openText(sessionText, context->key, sessionKey) || sessionKey.size() != KEY_BYTES) {
        credentialWipe(sessionKey);
        return RC_REPLY_UNUSABLE;
    }
    // The copy is made before the key is replaced, so running out of memory leaves the old key and
    // credential together.
    char* copy = state().host.strdup(credential.c_str());
    if (!copy) return RC_REPLY_UNUSABLE;
    // From here on the client uses the session key, as the server has since it built the reply.
    std::memcpy(context->key, sessionKey.data(), KEY_BYTES);
    credentialWipe(sessionKey);
    context->flags |= FLAG_KEY;
    replaceCredential(*context, copy);
    context->expireTime = parseTime(expiry.c_str());
    if (context->expireTime == 0) return RC_REPLY_UNUSABLE;
    // Set last, after the expiry has proved readable.
    context->flags |= FLAG_AUTHENTICATED;
    return RC_DONE;
}

// Needs a key but not a finished exchange, unlike signSlot, so it also works right after setCred.
// The cipher text comes from the host's allocator and is the caller's to free.
int encryptSlot(sec_h handle, const void* data, int32_t length, void** cipher, int32_t* cipherLength) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_KEY)) return RC_NO_KEY;
    // Null data is allowed only together with length zero.
    if ((!data && length) || length < 0 || !cipher || !cipherLength) return RC_MISSING_ARGUMENT;
    unsigned char* out = nullptr;
    size_t outLength = 0;
    if (encryptBuffer(data, static_cast<size_t>(length), &out, &outLength, context->key, hostAllocator()) != 0)
        return RC_NO_MEMORY;
    *cipher = out;
    *cipherLength = static_cast<int32_t>(outLength);
    return RC_OK;
}

int decryptSlot(sec_h handle, const void* cipher, int32_t length, void** data, int32_t* dataLength) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_KEY)) return RC_NO_KEY;
    if (!data || !dataLength) return RC_MISSING_ARGUMENT;
    unsigned char* out = nullptr;
    size_t outLength = 0;
    const int result =
        decryptBuffer(cipher, length > 0 ? static_cast<size_t>(length) : 0, &out, &outLength, context->key,
                      hostAllocator());
    // -1 is reported as lack of memory; any other non-zero result means that the data could not be
    // opened.
    if (result == -1) return RC_NO_MEMORY;
    if (result != 0) return RC_FAILED;
    *data = out;
    *dataLength = static_cast<int32_t>(outLength);
    return RC_OK;
}

// Returns an HMAC-SHA1 of the data under the context's key, in a block from the host's malloc that
// passes to the caller. Both the authenticated flag and a key are required.
int signSlot(sec_h handle, const void* data, int32_t length, void** signature, int32_t* signatureLength) {
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_AUTHENTICATED)) return RC_NOT_AUTHENTICATED;
    if (!(context->flags & FLAG_KEY)) return RC_NO_KEY;
    if ((!data && length) || length < 0 || !signature || !signatureLength) return RC_MISSING_ARGUMENT;
    unsigned char* out = static_cast<unsigned char*>(state().host.malloc(SIGNATURE_BYTES));
    if (!out) return RC_NO_MEMORY;
    if (!hmacSha1(data, static_cast<size_t>(length), context->key, KEY_BYTES, out)) {
        state().host.free(out);
        return RC_NO_MEMORY;
    }
    *signature = out;
    *signatureLength = static_cast<int32_t>(SIGNATURE_BYTES);
    return RC_OK;
}

// The length is checked first because the comparison reads SIGNATURE_BYTES from `signature`
// whatever was passed.
int verifySlot(sec_h handle, const void* data, int32_t length, const void* signature, int32_t signatureLength) {
    if (signatureLength != static_cast<int32_t>(SIGNATURE_BYTES) || !signature) return RC_FAILED;
    SecContext* context = contextOf(handle);
    if (!context) return RC_FAILED;
    if (!(context->flags & FLAG_AUTHENTICATED)) return RC_NOT_AUTHENTICATED;
    if (!(context->flags & FLAG_KEY)) return RC_NO_KEY;
    if ((!data && length) || length < 0) return RC_FAILED;
    unsigned char expected[SIGNATURE_BYTES];
    if (!hmacSha1(data, static_cast<size_t>(length), context->key, KEY_BYTES, expected)) return RC_FAILED;
    // CRYPTO_memcmp takes the same time wherever the bytes differ. A mismatch gives RC_FAILED, the
    // same code as a bad argument.
    return CRYPTO_memcmp(expected, signature, SIGNATURE_BYTES) == 0 ? RC_OK : RC_FAILED;
}

}  // namespace ankdefault
