/*
 * Supplies the plug-in's building blocks: SHA-1 and HMAC-SHA-1, key derivation, a password proof,
 * AES-128-CBC buffers, base64, random bytes and time text. A SHA-1 context goes through init, any
 * number of updates and one final before its digest is read. encryptBuffer and decryptBuffer are a
 * pair sharing one layout, a random IV block followed by the ciphertext, and they return memory
 * from the allocator the caller passes in. Most of the cryptography is done by OpenSSL; padding,
 * base64 and time handling are written out here.
 */
#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace ankdefault {

// The two functions belong together: a buffer from allocate must go back through the release of
// the same allocator.
Allocator cRuntimeAllocator() { return Allocator{std::malloc, std::free}; }

Sha1Context::~Sha1Context() { EVP_MD_CTX_free(md); }

bool sha1Init(Sha1Context& context) {
    // An existing OpenSSL context is used again, so one Sha1Context can be initialised for several
    // digests in turn.
    if (!context.md) context.md = EVP_MD_CTX_new();
    context.finished = false;
    return context.md && EVP_DigestInit_ex(context.md, EVP_sha1(), nullptr) == 1;
}

bool sha1Update(Sha1Context& context, const void* data, size_t length) {
    // A zero length succeeds without touching the data, so the pointer may then be null. After
    // sha1Final further data is refused until the next sha1Init.
    return context.md && !context.finished && (length == 0 || EVP_DigestUpdate(context.md, data, length) == 1);
}

// Works once per sha1Init: the finished flag makes a second call fail, which keeps the stored
// digest intact.
bool sha1Final(Sha1Context& context) {
    unsigned int length = 0;
    if (!context.md || context.finished || EVP_DigestFinal_ex(context.md, context.digest, &length) != 1 ||
        length != DIGEST_BYTES)
        return false;
    context.finished = true;
    return true;
}

// Copies the stored digest without checking the state, so call it only after sha1Final has
// returned true.
void sha1Digest(const Sha1Context& context, unsigned char out[DIGEST_BYTES]) {
    std::memcpy(out, context.digest, DIGEST_BYTES);
}

bool hmacSha1(const void* data, size_t length, const void* key, size_t keyLength, unsigned char out[DIGEST_BYTES]) {
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    if (!mac) return false;
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
    if (!context) return false;
    // A writable array, because the OSSL_PARAM constructor takes a non-const char pointer; the 0
    // passed as its size makes OpenSSL measure the string itself.
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // EVP_MAC refuses an empty key; HMAC pads any key to the block with zeros.
    static const unsigned char zero = 0;
    const unsigned char* keyBytes = keyLength ? static_cast<const unsigned char*>(key) : &zero;
    size_t written = 0;
    return EVP_MAC_init(context.get(), keyBytes, keyLength ? keyLength : 1, params) == 1 &&
           (length == 0 || EVP_MAC_update(context.get(), static_cast<const unsigned char*>(data), length) == 1) &&
           EVP_MAC_final(context.get(), out, &written, DIGEST_BYTES) == 1 && written == DIGEST_BYTES;
}

// The same secret gives the same key each time. Without a secret the key is random, so the caller
// has to keep it to decrypt later.
bool deriveKey(unsigned char out[KEY_BYTES], const void* secret, size_t length) {
    if (!secret || length == 0) return randomBytes(out, KEY_BYTES);
    unsigned char digest[DIGEST_BYTES];
    unsigned int written = 0;
    if (EVP_Digest(secret, length, digest, &written, EVP_sha1(), nullptr) != 1) return false;
    // Takes the tail of the digest: with 20 digest bytes and a 16-byte key, the first 4 bytes are
    // left out.
    std::memcpy(out, digest + (DIGEST_BYTES - KEY_BYTES), KEY_BYTES);
    OPENSSL_cleanse(digest, sizeof digest);
    return true;
}

// Gives the base64 of SHA-1 over nonce, creation time and key, joined in that order; both sides
// must use the same order to get the same proof. The output is set only on success.
bool passwordProof(std::string& out, const void* nonce, size_t nonceLength, const void* created,
                   size_t createdLength, const void* key, size_t keyLength) {
    Sha1Context context;
    if (!sha1Init(context) || !sha1Update(context, nonce, nonceLength) ||
        !sha1Update(context, created, createdLength) || !sha1Update(context, key, keyLength) || !sha1Final(context))
        return false;
    out = base64EncodeText(context.digest, DIGEST_BYTES);
    return true;
}

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs AES-128-CBC with OpenSSL's padding off over whole blocks.
bool runCbc(bool encrypting, const unsigned char key[KEY_BYTES], const unsigned char* iv, const unsigned char* in,
            size_t length, unsigned char* out) {
    // With padding off, a length that is not a whole number of blocks fails in EVP_CipherFinal_ex,
    // so callers must pad first. The length also has to fit an int.
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    return context &&
           EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypting ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
           EVP_CipherUpdate(context.get(), out, &written, in, static_cast<int>(length)) == 1 &&
           EVP_CipherFinal_ex(context.get(), out + written, &last) == 1 &&
           static_cast<size_t>(written + last) == length;
}
}  // namespace

int encryptBuffer(const void* data, size_t length, unsigned char** out, size_t* outLength,
                  const unsigned char key[KEY_BYTES], Allocator allocator) {
    // There is always at least one pad byte. With 16-byte blocks, 20 bytes become 32 with a pad of
    // 12, and 16 bytes also become 32 with a pad of 16; the IV block then brings either total to
    // 48.
    const size_t plainLength = BLOCK_BYTES * (length / BLOCK_BYTES + 1);
    const size_t total = BLOCK_BYTES + plainLength;
    // Leaves room for the pad and the IV below INT32_MAX, as OpenSSL takes lengths as int. Nothing
    // has been allocated yet.
    if (length > static_cast<size_t>(INT32_MAX) - 2 * BLOCK_BYTES) return -1;
    unsigned char* result = static_cast<unsigned char*>(allocator.allocate(total));
    if (!result) return -1;
    // The pad is added here, so that its form is ours and not the library's.
    std::unique_ptr<unsigned char[]> plain(new (std::nothrow) unsigned char[plainLength]);
    const unsigned char pad = static_cast<unsigned char>(BLOCK_BYTES - length % BLOCK_BYTES);
    bool done = plain != nullptr;
    if (done) {
        if (length) std::memcpy(plain.get(), data, length);
        // Each pad byte holds the pad's length, which is how decryptBuffer knows how much to take
        // off.
        std::memset(plain.get() + length, pad, pad);
        // The random IV goes straight into the first block of the result and must be there before
        // the cipher runs, since runCbc reads it from that place.
        done = randomBytes(result, BLOCK_BYTES) && runCbc(true, key, result, plain.get(), plainLength,
                                                          result + BLOCK_BYTES);
        // The padded copy holds the plaintext, so it is overwritten whether or not the encryption
        // worked.
        OPENSSL_cleanse(plain.get(), plainLength);
    }
    if (!done) {
        allocator.release(result);
        return -1;
    }
    *out = result;
    *outLength = total;
    return 0;
}

int decryptBuffer(const void* data, size_t length, unsigned char** out, size_t* outLength,
                  const unsigned char key[KEY_BYTES], Allocator allocator) {
    // -2 stands for input that cannot be a valid buffer, -1 for a failed allocation or cipher run.
    if (!data || length == 0 || length % BLOCK_BYTES != 0 || length > static_cast<size_t>(INT32_MAX)) return -2;
    const size_t plainLength = length - BLOCK_BYTES;
    // One byte more than needed, so that empty plaintext still has a buffer.
    unsigned char* result = static_cast<unsigned char*>(allocator.allocate(plainLength + 1));
    if (!result) return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The input was an IV block alone. encryptBuffer does not produce this, as it always adds a
    // pad, but it is accepted as empty plaintext.
    if (plainLength == 0) {
        *out = result;
        *outLength = 0;
        return 0;
    }
    if (!runCbc(false, key, bytes, bytes + BLOCK_BYTES, plainLength, result)) {
        allocator.release(result);
        return -1;
    }
    // The last byte says how many bytes to drop: 32 decrypted bytes ending in 12 leave 20. A value
    // of 0 or above the block size cannot be a pad length.
    const unsigned char pad = result[plainLength - 1];
    if (pad < 1 || pad > BLOCK_BYTES) {
        OPENSSL_cleanse(result, plainLength);
        allocator.release(result);
        return -2;
    }
    *out = result;
    *outLength = plainLength - pad;
    return 0;
}

namespace {
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}
}  // namespace

// Writes four characters for each group of up to three bytes, without a closing null; the caller
// provides the room.
size_t base64Encode(char* out, const void* data, size_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t written = 0;
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        // Missing bytes count as zero bits. The single byte 77 gives 77 << 16, whose top two
        // groups of six bits are 19 and 16, so the output is "TQ==".
        const unsigned value = bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        out[written++] = ALPHABET[value >> 18 & 63];
        out[written++] = ALPHABET[value >> 12 & 63];
        out[written++] = left > 1 ? ALPHABET[value >> 6 & 63] : '=';
        out[written++] = left > 2 ? ALPHABET[value & 63] : '=';
    }
    return written;
}

size_t base64Decode(unsigned char* out, const char* text, size_t length) {
    size_t written = 0;
    for (size_t i = 0; i < length; i += 4) {
        unsigned value = 0;
        size_t characters = 0;
        for (size_t j = 0; j < 4; ++j) {
            // A last group cut short is read as if filled up with '=', so text without its padding
            // decodes too.
            const char c = i + j < length ? text[i + j] : '=';
            if (c == '=') break;
            value |= static_cast<unsigned>(base64Value(static_cast<unsigned char>(c))) << (18 - 6 * j);
            ++characters;
        }
        // Two characters carry one byte, three carry two, four carry three.
        for (size_t k = 0; k + 1 < characters; ++k) out[written++] = static_cast<unsigned char>(value >> (16 - 8 * k));
    }
    return written;
}

std::string base64EncodeText(const void* data, size_t length) {
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    std::string text((length + 2) / 3 * 4, '\0');
    text.resize(base64Encode(&text[0], data, length));
    return text;
}

std::string base64DecodeText(const std::string& text) {
    std::string bytes(base64DecodeRoom(text.size()), '\0');
    // The buffer is sized for the longest possible result and then cut to the bytes really
    // written.
    bytes.resize(base64Decode(reinterpret_cast<unsigned char*>(&bytes[0]), text.data(), text.size()));
    return bytes;
}

bool randomBytes(void* out, size_t count) {
    return count == 0 || RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(count)) == 1;
}

// Writes UTC text to a buffer that must hold TIME_TEXT_ROOM characters. Returns the length without
// the closing null, or -1.
int formatTime(char* out, int64_t time) {
    const time_t seconds = static_cast<time_t>(time);
    struct tm fields;
    if (!gmtime_r(&seconds, &fields)) return -1;
    const int length = std::snprintf(out, TIME_TEXT_ROOM, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", fields.tm_year + 1900,
                                     fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                                     fields.tm_sec);
    // snprintf returns the length it wanted, so a value at or above the room means the text was
    // cut, and that counts as a failure.
    return length > 0 && static_cast<size_t>(length) < TIME_TEXT_ROOM ? length : -1;
}

std::string formatTimeText(int64_t time) {
    char text[TIME_TEXT_ROOM];
    const int length = formatTime(text, time);
    return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

// Returns 0 for null and for text it cannot read, so a caller cannot tell these from the time 0
// itself.
int64_t parseTime(const char* text) {
    if (!text) return 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    char mark = 0;
    const int fields = std::sscanf(text, "%d-%d-%dT%d:%d:%d%c%d:%d", &year, &month, &day, &hour, &minute, &second,
                                   &mark, &offsetHours, &offsetMinutes);
    int64_t offset = 0;
    // The count of fields read tells the two forms apart: 7 ends in 'Z', 9 carries an offset. A
    // fraction such as "05.5Z" gives 8 fields and is refused.
    if (fields == 7 && mark == 'Z') offset = 0;
    else if (fields == 9 && (mark == '+' || mark == '-'))
        offset = (mark == '+' ? 1 : -1) * (static_cast<int64_t>(offsetHours) * 3600 + offsetMinutes * 60);
    else
        return 0;
    struct tm calendar = {};
    // struct tm counts years from 1900 and months from 0, while the days of the month start at 1.
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // timegm reads the fields as UTC whatever the process's time zone is; mktime would apply the
    // local one.
    const time_t utc = timegm(&calendar);
    if (utc == static_cast<time_t>(-1)) return 0;
    // A time ahead of UTC by the offset: take the offset off.
    return static_cast<int64_t>(utc) - offset;
}

}  // namespace ankdefault
