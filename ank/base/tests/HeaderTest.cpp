#include "ank/base/tests/InChild.h"
#include "ank/base/msg/qrt_header.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;

std::vector<unsigned char> encoded(QrtHeader header) {
    char buffer[QRT_HEADER_MAX] = {};
    EXPECT_EQ(encodeMsgHeader_(buffer, &header), 1);
    return std::vector<unsigned char>(buffer, buffer + getHdrSize_());
}

QrtHeader sampleHeader() {
    QrtHeader header{};
    header.opCode = 6;
    initHeader_(&header);
    header.refCode = 7;
    header.length = 20;
    return header;
}

int writeAll(int fd, const char* data, int length) { return static_cast<int>(write(fd, data, static_cast<size_t>(length))); }

// A pipe holding the bytes, its writer closed.
int pipeWith(const std::vector<unsigned char>& bytes) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    if (!bytes.empty()) {
        EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    close(fds[1]);
    return fds[0];
}

int decodeOverPipe(const std::vector<unsigned char>& bytes, QrtHeader* header) {
    int fd = pipeWith(bytes);
    char buffer[QRT_HEADER_MAX];
    XDR xdrs;
    xdrmem_create(&xdrs, buffer, sizeof(buffer), XDR_DECODE);
    int rc = readDecodeHdr_(fd, buffer, nb_read_fix, &xdrs, header);
    close(fd);
    return rc;
}

void clearModeSettings() {
    unsetenv("QRT_STRICT_CHECKING");
    unsetenv("QRT_SECURE_COMM");
}

TEST(Header, NormalWireForm) {
    runInChild([] {
        clearModeSettings();
        EXPECT_EQ(getHdrSize_(), 16);
        const std::vector<unsigned char> wire = {0, 6, 0, 7, 0x13, 0, 0, 0, 0, 0, 0, 0x14, 0, 0, 0, 0};
        EXPECT_EQ(encoded(sampleHeader()), wire);
        QrtHeader back{};
        ASSERT_EQ(decodeOverPipe(wire, &back), 0);
        EXPECT_EQ(back.opCode, 6);
        EXPECT_EQ(back.refCode, 7);
        EXPECT_EQ(back.version, 19);
        EXPECT_EQ(back.length, 20u);
        // opCode is signed on the wire's top half.
        QrtHeader negative = sampleHeader();
        negative.opCode = -3;
        std::vector<unsigned char> bytes = encoded(negative);
        ASSERT_EQ(decodeOverPipe(bytes, &back), 0);
        EXPECT_EQ(back.opCode, -3);
    });
}

TEST(Header, StrictWireFormAndCheckWord) {
    runInChild([] {
        clearModeSettings();
        setenv("QRT_STRICT_CHECKING", "Y", 1);
        EXPECT_EQ(isStrictChecking_(), 1);
        QrtHeader header = sampleHeader();
        header.checkSeed = 0;
        std::vector<unsigned char> wire = encoded(header);
        ASSERT_EQ(wire.size(), 24u);
        const std::vector<unsigned char> tail = {0, 0, 0, 0, 0x13, 0x06, 0x00, 0x13};
        EXPECT_EQ(std::vector<unsigned char>(wire.begin() + 16, wire.end()), tail);
        setCheckWord_(&header);
        EXPECT_EQ(header.checkWord, 0x13060013u);
        EXPECT_EQ(verifyCheckWord_(&header), 1);

        QrtHeader back{};
        EXPECT_EQ(decodeOverPipe(wire, &back), 0);
        std::vector<unsigned char> flipped = wire;
        flipped[11] ^= 0x01;  // one bit of the length word
        qserrno = 0;
        EXPECT_EQ(decodeOverPipe(flipped, &back), -1);
        EXPECT_EQ(qserrno, 1);
    });
}

TEST(Header, ModeFromTheSettingsEachInAFreshProcess) {
    const struct {
        const char* strict;
        const char* secure;
        int size;
    } cases[] = {{"Y", nullptr, 24}, {"n", "y", 16}, {nullptr, "y", 24}, {nullptr, nullptr, 16}, {"yes", nullptr, 16}};
    for (const auto& c : cases) {
        runInChild([&] {
            clearModeSettings();
            if (c.strict) setenv("QRT_STRICT_CHECKING", c.strict, 1);
            if (c.secure) setenv("QRT_SECURE_COMM", c.secure, 1);
            EXPECT_EQ(getHdrSize_(), c.size) << (c.strict ? c.strict : "-") << " " << (c.secure ? c.secure : "-");
            // Decided once: a later change of the setting has no effect.
            setenv("QRT_STRICT_CHECKING", c.size == 24 ? "n" : "y", 1);
            EXPECT_EQ(getHdrSize_(), c.size);
        });
    }
}

TEST(Header, SequenceNumbersWrapAfter32759) {
    runInChild([] {
        for (int i = 1; i <= 32759; ++i) ASSERT_EQ(nextRefCode_(), i);
        EXPECT_EQ(nextRefCode_(), 1);
        uint32_t word = 0x0000abcd;
        EXPECT_EQ(tagRefCode_(&word), &word);
        EXPECT_EQ(word, 0x0001abcdu);
        word = 0;
        tagRefCode_(&word);
        EXPECT_EQ(word, 0x00020000u);
    });
}

TEST(Header, ShortHeaderRead) {
    runInChild([] {
        clearModeSettings();
        logclass = LC_COMM;
        std::vector<unsigned char> ten(10, 0);
        int fd = pipeWith(ten);
        char buffer[QRT_HEADER_MAX];
        XDR xdrs;
        xdrmem_create(&xdrs, buffer, sizeof(buffer), XDR_DECODE);
        QrtHeader header{};
        std::string path = "/tmp/ankbase_hdr_short_" + std::to_string(getpid());
        StderrToFile log(path);
        qserrno = 0;
        EXPECT_EQ(readDecodeHdr_(fd, buffer, readHandle_, &xdrs, &header), -2);
        EXPECT_EQ(qserrno, 2);
        EXPECT_NE(log.text().find("9 7.02 readDecodeHdr_: read only 10 bytes"), std::string::npos) << log.text();
        log.restore();
        std::remove(path.c_str());
        close(fd);
    });
}

int textCoder(XDR* xdrs, void* record, QrtHeader*) { return xdr_stringLen(xdrs, static_cast<stringLen*>(record)); }

TEST(Header, MessageExchangeOverAPipe) {
    runInChild([] {
        clearModeSettings();
        const struct {
            int options;
            uint32_t presetLength;
            uint32_t wireLength;
        } cases[] = {{0, 999, 12}, {1, 999, 999}};
        for (const auto& c : cases) {
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            char text[] = "greeting";
            stringLen body{text, 64};
            QrtHeader header{};
            header.opCode = 4;
            initHeader_(&header);
            header.length = c.presetLength;
            char buffer[256];
            ASSERT_EQ(writeEncodeMsg_(fds[1], buffer, sizeof(buffer), &header, &body, writeAll, textCoder, c.options), 0);
            close(fds[1]);

            char in[256];
            XDR xdrs;
            xdrmem_create(&xdrs, in, QRT_HEADER_MAX, XDR_DECODE);
            QrtHeader got{};
            ASSERT_EQ(readDecodeHdr_(fds[0], in, nb_read_fix, &xdrs, &got), 0);
            EXPECT_EQ(got.length, c.wireLength);
            EXPECT_EQ(got.opCode, 4);
            if (c.options == 0) {
                char received[65] = {};
                stringLen out{received, 64};
                XDR bodyStream;
                xdrmem_create(&bodyStream, in, sizeof(in), XDR_DECODE);
                EXPECT_EQ(readDecodeMsg_(fds[0], in, &got, nb_read_fix, &bodyStream, &out, textCoder, nullptr), 0);
                EXPECT_STREQ(received, "greeting");
            }
            close(fds[0]);
        }
        // A bare header: length 0 whatever it held.
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        QrtHeader bare = sampleHeader();
        ASSERT_EQ(writeEncodeHdr_(fds[1], &bare, writeAll), 0);
        close(fds[1]);
        unsigned char wire[16];
        ASSERT_EQ(read(fds[0], wire, 16), 16);
        EXPECT_EQ(wire[11], 0);
        close(fds[0]);
    });
}

TEST(Header, LongTextsTravelInTheExtensionList) {
    const std::string longText(300, 'q');
    const struct {
        int version;
        uint32_t wireBytes;
        std::string decoded;
    } cases[] = {{19, 4 + 4 + 4 + 4 + 300, longText}, {16, 4, ""}};
    for (const auto& c : cases) {
        std::vector<char> text(longText.begin(), longText.end());
        text.push_back('\0');
        stringLen in{text.data(), 400};
        QrtHeader header{};
        header.version = static_cast<uint8_t>(c.version);
        char buffer[1024];
        XDR enc;
        xdrmem_create(&enc, buffer, sizeof(buffer), XDR_ENCODE);
        ASSERT_EQ(xdr_stringLenExt_(&enc, &in, &header), 1);
        EXPECT_EQ(enc.x_ops->x_getpostn(&enc), c.wireBytes) << c.version;
        char out[401];
        std::memset(out, 'z', sizeof(out));
        stringLen back{out, 400};
        XDR dec;
        xdrmem_create(&dec, buffer, enc.x_ops->x_getpostn(&enc), XDR_DECODE);
        ASSERT_EQ(xdr_stringLenExt_(&dec, &back, &header), 1);
        EXPECT_EQ(std::string(out), c.decoded) << c.version;
    }
    // A shorter maximum keeps the start of the long text.
    std::string text = longText;
    stringLen in{&text[0], 400};
    QrtHeader header{};
    header.version = 19;
    char buffer[1024];
    XDR enc;
    xdrmem_create(&enc, buffer, sizeof(buffer), XDR_ENCODE);
    ASSERT_EQ(xdr_stringLenExt_(&enc, &in, &header), 1);
    char small[101];
    stringLen back{small, 100};
    XDR dec;
    xdrmem_create(&dec, buffer, enc.x_ops->x_getpostn(&enc), XDR_DECODE);
    ASSERT_EQ(xdr_stringLenExt_(&dec, &back, &header), 1);
    EXPECT_EQ(std::string(small), std::string(100, 'q'));
}

TEST(Header, GenericRecords) {
    uint32_t words[4] = {1, 2, 0xfffffffeu, 4};
    wordsAndTexts record{};
    record.words[0] = -1;
    char name[] = "hostA";
    record.name = name;
    std::strcpy(record.text, "text");
    char buffer[256];
    XDR enc;
    xdrmem_create(&enc, buffer, sizeof(buffer), XDR_ENCODE);
    ASSERT_EQ(xdr_quadWord_(&enc, words), 1);
    ASSERT_EQ(xdr_wordsAndTexts_(&enc, &record, nullptr), 1);
    XDR dec;
    xdrmem_create(&dec, buffer, enc.x_ops->x_getpostn(&enc), XDR_DECODE);
    uint32_t backWords[4] = {};
    wordsAndTexts back{};
    ASSERT_EQ(xdr_quadWord_(&dec, backWords), 1);
    ASSERT_EQ(xdr_wordsAndTexts_(&dec, &back, nullptr), 1);
    EXPECT_EQ(std::memcmp(words, backWords, sizeof(words)), 0);
    EXPECT_EQ(back.words[0], -1);
    EXPECT_STREQ(back.name, "hostA");
    EXPECT_STREQ(back.text, "text");
}

}  // namespace
