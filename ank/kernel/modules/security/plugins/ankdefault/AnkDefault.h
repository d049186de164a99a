#ifndef ANKDEFAULT_ANKDEFAULT_H
#define ANKDEFAULT_ANKDEFAULT_H

#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "platform/guard/sec_plugin.h"

#include <libxml/xpath.h>

#include <cstdint>
#include <string>

// The default plug-in's process state and per-handle context, shared by its
// exchange, credential and cache files.
namespace ankdefault {

constexpr uint32_t KIND_SERVER = 1;
constexpr uint32_t KIND_CLIENT = 2;
constexpr uint32_t KIND_MASK = 3;
constexpr uint32_t FLAG_AUTHENTICATED = 0x04;
constexpr uint32_t FLAG_LOCAL_USER = 0x08;
constexpr uint32_t FLAG_REMOTE_USER = 0x10;
constexpr uint32_t FLAG_KEY = 0x20;
constexpr int64_t DEFAULT_TOLERANCE_SECONDS = 36000;

// Result codes of the contract.
enum : int {
    RC_OK = 0,
    RC_FAILED = 1,
    RC_USER_NOT_SET = 5,
    RC_NOT_AUTHENTICATED = 6,
    RC_NO_MEMORY = 7,
    RC_MISSING_ARGUMENT = 8,
    RC_DONE = 9,
    RC_REPLY_UNUSABLE = 10,
    RC_REFUSED = 11,
    RC_CONTINUE = 12,
    RC_NAME_TOO_LONG = 16,
    RC_NO_KEY = 17,
    RC_EXPIRED = 18,
    RC_NO_ENTRY = 19,
};

struct SecContext {
    uint32_t flags;
    char localUser[MAX_USER_CHARACTERS_WITH_END];
    char remoteUser[MAX_USER_CHARACTERS_WITH_END];
    unsigned char key[KEY_BYTES];
    char* credential;
    int32_t credentialLength;
    char* outBuffer;
    int32_t outBufferSize;
    int64_t expireTime;  // 64 bits inside; only its text crosses a boundary
    int32_t failReason;
};

struct ProcessState {
    SecPluginHostTable host;
    std::string directory;  // before the parameter's first comma
    bool hasDirectory = false;
    int64_t tolerance = DEFAULT_TOLERANCE_SECONDS;
};
ProcessState& state();
Allocator hostAllocator();

SecContext* contextOf(sec_h handle);
// Grows the context's output buffer to at least `size` bytes.
bool growOutBuffer(SecContext& context, size_t size);
void replaceCredential(SecContext& context, char* text);
int64_t now();

// The credential of Part "credential token": building the reply, opening a
// presented credential.
int buildCredentialReply(SecContext& context, const char* lifetime, size_t lifetimeLength, char** reply,
                         int32_t* replyLength);
int decodeCredential(const std::string& text, const std::string& user, std::string& credentialUser,
                     std::string& expiry, unsigned char sessionKey[KEY_BYTES]);

// The XPath context over a parsed document with wsse, wsu and crv bound;
// the text of the first element an expression selects, when its first child
// is a text node.
xmlXPathContext* newXPath(xmlDoc* document);
bool fieldOf(xmlXPathContext* xpath, const char* expression, std::string& value);

// Slots.
int clientStep(sec_h handle, const void* reply, int32_t length, char** next, int32_t* nextLength);
int encryptSlot(sec_h handle, const void* data, int32_t length, void** cipher, int32_t* cipherLength);
int decryptSlot(sec_h handle, const void* cipher, int32_t length, void** data, int32_t* dataLength);
int signSlot(sec_h handle, const void* data, int32_t length, void** signature, int32_t* signatureLength);
int verifySlot(sec_h handle, const void* data, int32_t length, const void* signature, int32_t signatureLength);
int getCred(sec_h handle, void** data, int32_t* length);
int setCred(sec_h handle, const void* data, int32_t length);
int saveCred(sec_h handle);
int readCred(sec_h handle);
int removeCred(sec_h handle);
int freeCred(sec_h handle);

}  // namespace ankdefault

#endif
