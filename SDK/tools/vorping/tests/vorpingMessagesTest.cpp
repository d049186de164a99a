// The diagnostic task messages written into kelobase's streams and read
// back from them. Built again under AddressSanitizer with leak detection:
// a host text or payload not freed before a new one is read is reported.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using cpptest::hex;
using cpptest::octets;

namespace {

// GoogleTest runs this set-up once before the first test. A fatal failure in it keeps the tests
// from running, so none of them works on a library that did not start.
class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING, 1);
        ASSERT_EQ(0, keloInitialize());
    }
};
// The initializer registers the environment before main runs. GoogleTest owns the object from then
// on, so it must not be deleted here.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ApiEnvironment);

// ASSERT needs a void function, so a failed serialize is only recorded here, and the caller's
// comparison still runs on whatever bytes were written.
std::string bodyOf(kelo::Message& message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("vorpingMessagesTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

kelo::KeloSmartPtr<kelo::InputStream> reading(const std::string& body) {
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    kelo::KeloSmartPtr<kelo::InputStream> in(new kelo::InputStream(stream));
    // Drops only the local reference. The InputStream was built first and has to keep the stream
    // alive for the reads made after this function returns.
    stream->Release();
    return in;
}

int32_t readInto(kelo::Message& message, const std::string& body) {
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    const int32_t result = static_cast<kelo::ISerializeable&>(message).deserialize(stream);
    stream->Release();
    return result;
}

// An item is a type byte and then its value, at an offset that is a multiple of the value's size.
// The body opens with one extra byte 01, so the first type has two padding bytes behind it and the
// later ints have three. The flag after 07 needs none, and 0F needs five to bring the eight-byte
// time to offset 40. The input size 4 is not an item of its own: it shows up as the payload's
// length.
TEST(vorpingMessagesTest, AnInputMessageIsExactlyItsItemsInOrder) {
    vorpingInputMessage message(5, 4, 16, 20, false, false, 0x0102030405060708ull);
    EXPECT_EQ(hex(octets("01 01 0000 05000000 01 000000 10000000 01 000000 14000000 01 000000 00000000 07 00 "
                         "0F 0000000000 0807060504030201 10 000000 04000000 0A 000000 04000000 64646464")),
              hex(bodyOf(message)));
}

// The typed reads check every item's type: 1, 1, 1, 1, 7, 15, then the
// byte array's 16 and 10.
TEST(vorpingMessagesTest, AnInputMessageCarriesItsFieldsAndPayload) {
    vorpingInputMessage message(1, 64, 128, 50, true, true, 7);
    kelo::KeloSmartPtr<kelo::InputStream> in = reading(bodyOf(message));
    int taskId = 0, outputSize = 0, runTimeMs = 0, consumeCpu = 0;
    bool logTaskInfo = false;
    unsigned long long sendTimeUs = 0;
    // The stream carries types but no field names, so the reads must follow the order of writing.
    // The flag consumeCpu travels as an int and comes back as 1.
    in->read(taskId);
    in->read(outputSize);
    in->read(runTimeMs);
    in->read(consumeCpu);
    in->read(logTaskInfo);
    in->read(sendTimeUs);
    kelo::ByteArray payload;
    in->readByteArray(payload);
    EXPECT_EQ(1, taskId);
    EXPECT_EQ(128, outputSize);
    EXPECT_EQ(50, runTimeMs);
    EXPECT_EQ(1, consumeCpu);
    EXPECT_TRUE(logTaskInfo);
    EXPECT_EQ(7u, sendTimeUs);
    // Fatal, because the next check builds a string from 64 bytes of the buffer and would run past
    // the end of a shorter one.
    ASSERT_EQ(64, payload.length);
    EXPECT_EQ(std::string(64, '\x64'), std::string(payload.data, 64));
    delete[] payload.data;

    vorpingInputMessage back;
    ASSERT_EQ(0, readInto(back, bodyOf(message)));
    EXPECT_EQ(1, back.getTaskId());
    EXPECT_EQ(128, back.getOutputSize());
    EXPECT_EQ(50, back.getRunTimeMs());
    EXPECT_EQ(1, back.getConsumeCpu());
    EXPECT_TRUE(back.getLogTaskInfo());
    EXPECT_EQ(7u, back.getSendTimeUs());
    EXPECT_EQ(64, back.getSize());
    EXPECT_EQ(std::string(64, '\x64'), std::string(back.getPayload(), 64));
}

TEST(vorpingMessagesTest, PayloadsOfNoBytesAndNoPayloadAtAll) {
    struct Case {
        const char* name;
        int32_t size;
        bool built;
        const char* tail;  // the byte array at the end of the body
    } cases[] = {
        {"input size 0: length 0 and nothing behind it", 0, true, "10 00 00 00 00 00 00 00"},
        {"a negative size stands for none", -3, true, "10 00 00 00 00 00 00 00"},
        {"a message without payload: the null length", 0, false, "10 00 00 00 ff ff ff ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorpingInputMessage message(2, c.size, 0, 0, false, false, 0);
        // Turns the empty payload into a null one, which changes the length written from 0 to ff
        // ff ff ff, that is -1.
        if (!c.built) message.freePayload();
        const std::string body = bodyOf(message);
        const std::string tail = octets(c.tail);
        // Guards the unsigned subtraction below, which would wrap on a body shorter than the tail.
        ASSERT_GE(body.size(), tail.size());
        EXPECT_EQ(hex(tail), hex(body.substr(body.size() - tail.size())));

        // Starts with a five-byte payload, so that a null pointer afterwards proves the read
        // replaced it. Lengths 0 and -1 both read back as size 0 without a buffer.
        vorpingInputMessage back(9, 5, 0, 0, false, false, 0);
        ASSERT_EQ(0, readInto(back, body));
        EXPECT_EQ(0, back.getSize());
        EXPECT_EQ(nullptr, back.getPayload());
    }

    vorpingCommonData common(3);
    EXPECT_EQ(hex(octets("01 10 00 00 03 00 00 00 0a 00 00 00 03 00 00 00 64 64 64")), hex(bodyOf(common)));
}

TEST(vorpingMessagesTest, AnOutputMessageTravelsWithOrWithoutItsHost) {
    vorpingOutputMessage fresh;
    EXPECT_EQ(0, fresh.getTaskId());
    EXPECT_EQ(nullptr, fresh.getComputeHost());
    EXPECT_EQ(nullptr, fresh.getPayload());

    for (const char* host : {static_cast<const char*>(nullptr), "node-1"}) {
        SCOPED_TRACE(host ? host : "no host");
        vorpingOutputMessage message;
        message.setTaskId(3);
        message.setServicePid(4242);
        message.setServiceDouble1(1.5);
        message.setServiceDouble2(-2.5);
        message.setComputeHost(host);
        message.setProcessingTimeUs(12.25);
        message.setServiceInt(-9);
        message.setServiceUInt64(0xFFFFFFFF00000001ull);
        message.setSize(2);
        const std::string body = bodyOf(message);
        if (!host) {
            // The null host is type 0b with length -1. The 06 directly behind it is the next
            // item's type, so no text bytes lie between them.
            EXPECT_NE(std::string::npos, body.find(octets("0b 00 00 00 ff ff ff ff 06"))) << hex(body);
        }

        vorpingOutputMessage back;
        ASSERT_EQ(0, readInto(back, body));
        EXPECT_EQ(3, back.getTaskId());
        EXPECT_EQ(4242, back.getServicePid());
        EXPECT_EQ(1.5, back.getServiceDouble1());
        EXPECT_EQ(-2.5, back.getServiceDouble2());
        if (host)
            EXPECT_STREQ(host, back.getComputeHost());
        else
            EXPECT_EQ(nullptr, back.getComputeHost());
        EXPECT_EQ(12.25, back.getProcessingTimeUs());
        EXPECT_EQ(-9, back.getServiceInt());
        EXPECT_EQ(0xFFFFFFFF00000001ull, back.getServiceUInt64());
        EXPECT_EQ("dd", std::string(back.getPayload(), 2));
    }
}

// The second read frees the first host text and payload (the leak check
// reports them otherwise).
TEST(vorpingMessagesTest, ReadingTwiceIntoOneOutputMessageFreesTheFirstReading) {
    vorpingOutputMessage first;
    first.setComputeHost("first-host");
    first.setSize(100);
    vorpingOutputMessage second;
    second.setComputeHost("second");
    second.setSize(1);

    vorpingOutputMessage back;
    ASSERT_EQ(0, readInto(back, bodyOf(first)));
    EXPECT_STREQ("first-host", back.getComputeHost());
    ASSERT_EQ(0, readInto(back, bodyOf(second)));
    EXPECT_STREQ("second", back.getComputeHost());
    EXPECT_EQ(1, back.getSize());

    // A body cut short fails and leaves nothing half-owned behind.
    const std::string body = bodyOf(first);
    // Asks for a negative code. The message still holds "second" and its payload when this read
    // starts, so the failing read also has earlier buffers to deal with.
    EXPECT_GT(0, readInto(back, body.substr(0, body.size() - 10)));
}

}  // namespace
