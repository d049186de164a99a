// The plug-in's primitives against published vectors, and its buffer format
// opened again by OpenSSL directly. Built with AddressSanitizer, so that a
// decoder writing past its room fails here.
#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ankdefault;

namespace {

std::string hex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string unhex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string sha1Hex(const std::string& data) {
    Sha1Context context;
    EXPECT_TRUE(sha1Init(context));
    // Fed in two pieces, so that the running state is used.
    EXPECT_TRUE(sha1Update(context, data.data(), data.size() / 2));
    EXPECT_TRUE(sha1Update(context, data.data() + data.size() / 2, data.size() - data.size() / 2));
    EXPECT_TRUE(sha1Final(context));
    unsigned char digest[DIGEST_BYTES];
    sha1Digest(context, digest);
    return hex(digest, DIGEST_BYTES);
}

const unsigned char KEY[KEY_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// AES-128-CBC by OpenSSL with its padding off: the bytes after the IV.
std::string openByLibrary(const unsigned char* buffer, size_t length) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string plain(length, '\0');
    int written = 0, last = 0;
    EXPECT_EQ(EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, KEY, buffer), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EXPECT_EQ(EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(&plain[0]), &written, buffer + 16,
                                static_cast<int>(length - 16)),
              1);
    EXPECT_EQ(EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(&plain[0]) + written, &last), 1);
    EVP_CIPHER_CTX_free(context);
    plain.resize(written + last);
    return plain;
}

// Encrypts a chosen plaintext whole-block by OpenSSL (no padding), as a
// buffer of ours would look with any last byte.
std::string sealByLibrary(const std::string& plain) {
    unsigned char iv[16] = {9};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string out(reinterpret_cast<char*>(iv), 16);
    out.resize(16 + plain.size());
    int written = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, KEY, iv);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(&out[16]), &written,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(&out[16]) + written, &last);
    EVP_CIPHER_CTX_free(context);
    return out;
}

}  // namespace

TEST(Primitives, Sha1MatchesPublishedDigests) {
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Primitives, HmacSha1MatchesTheSevenPublishedCases) {
    struct Case {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        unsigned char mac[DIGEST_BYTES];
        ASSERT_TRUE(hmacSha1(c.data.data(), c.data.size(), c.key.data(), c.key.size(), mac));
        EXPECT_EQ(hex(mac, DIGEST_BYTES), c.mac) << c.data;
    }
    // A long key acts as its digest.
    const std::string longKey(80, '\xaa');
    unsigned char digest[DIGEST_BYTES], byLong[DIGEST_BYTES], byDigest[DIGEST_BYTES];
    unsigned int length = 0;
    EVP_Digest(longKey.data(), longKey.size(), digest, &length, EVP_sha1(), nullptr);
    ASSERT_TRUE(hmacSha1("x", 1, longKey.data(), longKey.size(), byLong));
    ASSERT_TRUE(hmacSha1("x", 1, digest, sizeof digest, byDigest));
    EXPECT_EQ(hex(byLong, DIGEST_BYTES), hex(byDigest, DIGEST_BYTES));
}

TEST(Primitives, DeriveKeyTakesTheDigestsLastSixteenBytesOrRandomOnes) {
    unsigned char key[KEY_BYTES], first[KEY_BYTES], second[KEY_BYTES];
    ASSERT_TRUE(deriveKey(key, "abc", 3));
    EXPECT_EQ(hex(key, KEY_BYTES), "4706816aba3e25717850c26c9cd0d89d");
    ASSERT_TRUE(deriveKey(first, "", 0));
    ASSERT_TRUE(deriveKey(second, nullptr, 0));
    EXPECT_NE(hex(first, KEY_BYTES), hex(second, KEY_BYTES));
}

TEST(Primitives, PasswordProofIsBase64OfTheDigestOfItsThreeParts) {
    std::string proof;
    ASSERT_TRUE(passwordProof(proof, "ab", 2, "c", 1, "", 0));
    EXPECT_EQ(proof, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");  // SHA-1("abc")
    EXPECT_EQ(proof.size(), PROOF_CHARACTERS);
}

TEST(Primitives, EncryptedBuffersHaveTheirLengthAndOpenWithTheLibrary) {
    for (size_t length : {0u, 15u, 16u, 33u}) {
        const std::string data(length, 'q');
        unsigned char* sealed = nullptr;
        size_t sealedLength = 0;
        ASSERT_EQ(encryptBuffer(data.data(), data.size(), &sealed, &sealedLength, KEY), 0);
        EXPECT_EQ(sealedLength, 16 + 16 * (length / 16 + 1)) << length;
        const size_t pad = 16 - length % 16;
        EXPECT_EQ(openByLibrary(sealed, sealedLength), data + std::string(pad, static_cast<char>(pad)));
        unsigned char* opened = nullptr;
        size_t openedLength = 0;
        ASSERT_EQ(decryptBuffer(sealed, sealedLength, &opened, &openedLength, KEY), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(opened), openedLength), data);
        std::free(opened);
        std::free(sealed);
    }
}

TEST(Primitives, DecryptBufferRefusesMalformedInput) {
    unsigned char* out = nullptr;
    size_t outLength = 99;
    const std::string forty(40, 'x');
    EXPECT_EQ(decryptBuffer(forty.data(), forty.size(), &out, &outLength, KEY), -2);
    EXPECT_EQ(decryptBuffer("", 0, &out, &outLength, KEY), -2);
    for (char last : {'\0', '\x11'}) {
        const std::string sealed = sealByLibrary(std::string(15, 'a') + last);
        EXPECT_EQ(decryptBuffer(sealed.data(), sealed.size(), &out, &outLength, KEY), -2) << int(last);
    }
    const std::string ivOnly(16, 'i');
    ASSERT_EQ(decryptBuffer(ivOnly.data(), ivOnly.size(), &out, &outLength, KEY), 0);
    EXPECT_EQ(outLength, 0u);
    std::free(out);
}

TEST(Primitives, Base64RoundTripsAndDecodesWithinItsRoom) {
    for (const std::string data : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
        EXPECT_EQ(base64DecodeText(base64EncodeText(data.data(), data.size())), data);
    EXPECT_EQ(base64EncodeText("foobar", 6), "Zm9vYmFy");
    EXPECT_EQ(base64EncodeText("fo", 2), "Zm8=");
    // A group stops at its first "=", and missing characters read as "=".
    EXPECT_EQ(base64DecodeText("Zg=a"), "f");
    EXPECT_EQ(base64DecodeText("Zm9vYg"), "foob");
    // 22 characters into a heap block of exactly 18 bytes: the sanitizer
    // catches any write past it, whatever the characters.
    for (const char* text : {"QUJDREVGR0hJSktMTU5PUF", "\x80\xff!!****....////~~~~~~"}) {
        std::vector<unsigned char> room(18);
        EXPECT_LE(base64Decode(room.data(), text, 22), 18u);
    }
}

TEST(Primitives, TimeTexts) {
    const int64_t utc = parseTime("2024-02-29T12:00:00Z");
    EXPECT_EQ(utc, 1709208000);
    EXPECT_EQ(parseTime("2024-02-29T13:00:00+01:00"), utc);
    EXPECT_EQ(parseTime("2024-02-29T06:30:00-05:30"), utc);
    for (const char* text : {"2024-02-29", "", "2024-02-29T12:00:00", "2024-02-29T12:00:00+01", "nonsense"})
        EXPECT_EQ(parseTime(text), 0) << text;
    EXPECT_EQ(formatTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(parseTime(formatTimeText(utc).c_str()), utc);
}
