#ifndef ANKDEFAULT_PRIMITIVES_H
#define ANKDEFAULT_PRIMITIVES_H

#include <cstddef>
#include <cstdint>
#include <string>

// The default plug-in's own primitives: SHA-1, HMAC-SHA1, its AES-128 buffer
// format around CBC, base64, random bytes, key derivation, the token's
// password proof and the time texts. All crypto goes through OpenSSL 3's EVP
// layer (its low-level SHA1_*/AES_* calls are deprecated).
struct evp_md_ctx_st;

namespace ankdefault {

constexpr size_t DIGEST_BYTES = 20;
constexpr size_t KEY_BYTES = 16;
constexpr size_t BLOCK_BYTES = 16;
constexpr size_t PROOF_CHARACTERS = 28;
constexpr size_t TIME_TEXT_ROOM = 25;  // 24 characters and the terminator

// The allocator buffers are handed out with (the host's, in the plug-in).
struct Allocator {
    void* (*allocate)(size_t);
    void (*release)(void*);
};
Allocator cRuntimeAllocator();

struct Sha1Context {
    evp_md_ctx_st* md = nullptr;
    unsigned char digest[DIGEST_BYTES] = {};
    bool finished = false;
    Sha1Context() = default;
    Sha1Context(const Sha1Context&) = delete;
    Sha1Context& operator=(const Sha1Context&) = delete;
    ~Sha1Context();
};
bool sha1Init(Sha1Context& context);
bool sha1Update(Sha1Context& context, const void* data, size_t length);
bool sha1Final(Sha1Context& context);
void sha1Digest(const Sha1Context& context, unsigned char out[DIGEST_BYTES]);

bool hmacSha1(const void* data, size_t length, const void* key, size_t keyLength, unsigned char out[DIGEST_BYTES]);

// The last 16 bytes of SHA-1(secret); 16 random bytes for an empty secret.
bool deriveKey(unsigned char out[KEY_BYTES], const void* secret, size_t length);

// base64 of SHA-1(nonce || created || key): 28 characters.
bool passwordProof(std::string& out, const void* nonce, size_t nonceLength, const void* created,
                   size_t createdLength, const void* key, size_t keyLength);

// IV || AES-128-CBC blocks, the last padded with n bytes of value n (1..16).
// 0, or -1 when memory or the cipher fails. The output comes from `allocator`.
int encryptBuffer(const void* data, size_t length, unsigned char** out, size_t* outLength,
                  const unsigned char key[KEY_BYTES], Allocator allocator = cRuntimeAllocator());
// 0; -2 for a length that is no positive multiple of 16 or a last byte
// outside 1..16; -1 when memory or the cipher fails.
int decryptBuffer(const void* data, size_t length, unsigned char** out, size_t* outLength,
                  const unsigned char key[KEY_BYTES], Allocator allocator = cRuntimeAllocator());

// 4 characters per started group of 3 bytes, no terminator.
size_t base64Encode(char* out, const void* data, size_t length);
// Groups of 4 characters, missing ones at the end read as "="; a group stops
// at its first "=", and yields at most 3 bytes. A character outside the
// alphabet reads as 0 (callers check what they decode).
size_t base64Decode(unsigned char* out, const char* text, size_t length);
// Room base64Decode may need for a text of that length.
inline size_t base64DecodeRoom(size_t length) { return (length + 3) / 4 * 3; }
std::string base64EncodeText(const void* data, size_t length);
std::string base64DecodeText(const std::string& text);

bool randomBytes(void* out, size_t count);

// "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ" in UTC into out (TIME_TEXT_ROOM bytes);
// its length, or -1 when the time cannot be written.
int formatTime(char* out, int64_t time);
std::string formatTimeText(int64_t time);
// The "Z" form or the "+hh:mm"/"-hh:mm" form; anything else 0.
int64_t parseTime(const char* text);

}  // namespace ankdefault

#endif
