// The ready-made messages written into kelobase's streams and read back
// from them. Built again under AddressSanitizer, which reports a buffer the
// messages free that they do not own, or one they free twice.
#include "SDK/cpp/tests/KelobaseObjects.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/kelo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using cpptest::hex;
using cpptest::octets;

namespace {

const int32_t NOT_TEXT = static_cast<int32_t>(0x86004E35u);
const int32_t STREAM_READ = static_cast<int32_t>(0x86004E47u);

// The body a message writes into a new kelobase stream.
std::string bodyOf(kelo::Message& message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("DefaultMessagesTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

// Lets the message read itself from the body, as kelobase does: the result code.
int32_t readInto(kelo::Message& message, const std::string& body) {
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    const int32_t result = static_cast<kelo::ISerializeable&>(message).deserialize(stream);
    stream->Release();
    return result;
}

TEST(DefaultMessagesTest, TextMessagesWriteOneTextItemAndReadItBack) {
    struct Case {
        const char* name;
        std::function<void(kelo::DefaultTextMessage&)> set;
        const char* body;
        const char* readBack;  // null: no text
    } cases[] = {
        {"two characters", [](kelo::DefaultTextMessage& m) { m.setText(std::string("ab")); },
         "01 0b 00 00 02 00 00 00 0c 00 00 00 02 00 00 00 61 62", "ab"},
        {"the empty text", [](kelo::DefaultTextMessage& m) { m.setText(std::string()); }, "01 0b 00 00 00 00 00 00",
         ""},
        {"no text", [](kelo::DefaultTextMessage&) {}, "01 0b 00 00 ff ff ff ff", nullptr},
        {"a null text clears it", [](kelo::DefaultTextMessage& m) {
             m.setText("old");
             m.setText(static_cast<const char*>(nullptr));
         },
         "01 0b 00 00 ff ff ff ff", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelo::DefaultTextMessage message;
        c.set(message);
        const std::string body = bodyOf(message);
        EXPECT_EQ(hex(octets(c.body)), hex(body));

        kelo::DefaultTextMessage back("previous");
        ASSERT_EQ(0, readInto(back, body));
        if (c.readBack)
            EXPECT_STREQ(c.readBack, back.getText());
        else
            EXPECT_EQ(nullptr, back.getText());
        std::string text = "x";
        back.getText(text);
        EXPECT_EQ(c.readBack ? c.readBack : "", text);
    }
}

TEST(DefaultMessagesTest, ATextWithAZeroByteIsRefusedAndTheOldTextKept) {
    kelo::DefaultTextMessage message(std::string("kept"));
    try {
        message.setText(std::string("ab\0d", 4));
        ADD_FAILURE() << "no exception";
    } catch (const kelo::KeloException& e) {
        EXPECT_EQ(NOT_TEXT, e.getInternalCode());
        EXPECT_STREQ("The string passed to DefaultTextMessage::setText() contains non-text characters.",
                     e.getMessage());
    }
    EXPECT_STREQ("kept", message.getText());
    EXPECT_THROW(kelo::DefaultTextMessage(std::string("\0", 1)), kelo::KeloException);
}

TEST(DefaultMessagesTest, BinaryMessagesWriteALengthThenOneBytesItem) {
    struct Case {
        const char* name;
        const char* data;
        unsigned int length;
        const char* body;
    } cases[] = {
        {"three bytes", "xyz", 3, "01 02 00 00 03 00 00 00 0a 00 00 00 03 00 00 00 78 79 7a"},
        {"no bytes", "", 0, "01 02 00 00 00 00 00 00"},
        {"no data", nullptr, 5, "01 02 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelo::DefaultBinaryMessage message(c.data, c.length, true);
        const std::string body = bodyOf(message);
        EXPECT_EQ(hex(octets(c.body)), hex(body));

        kelo::DefaultBinaryMessage back("old", 3, true);
        ASSERT_EQ(0, readInto(back, body));
        unsigned int length = 99;
        const char* data = back.getData(length);
        ASSERT_NE(nullptr, data) << "reading gives an owned buffer, even of 0 bytes";
        EXPECT_EQ(std::string(c.data ? c.data : "", c.data ? c.length : 0), std::string(data, length));
    }
}

// A length from a peer that the octets behind it cannot fill is refused
// before anything is allocated for it.
TEST(DefaultMessagesTest, ABinaryLengthBeyondTheBodyIsRefused) {
    const std::string body = octets("01 02 00 00 f0 ff ff 7f 0a 00 00 00 04 00 00 00 61 62 63 64");
    kelo::DefaultBinaryMessage message("old", 3, true);
    cpptest::takeLastError();
    EXPECT_EQ(STREAM_READ, readInto(message, body));
    EXPECT_EQ(STREAM_READ, cpptest::takeLastError().code);
    unsigned int length = 0;
    const char* data = message.getData(length);
    EXPECT_EQ("old", std::string(data, length));
}

TEST(DefaultMessagesTest, ByteArrayMessagesWriteOneByteArray) {
    struct Case {
        const char* name;
        const char* data;
        unsigned int length;
        const char* body;
        bool readsBackNull;
    } cases[] = {
        {"three bytes", "xyz", 3, "01 10 00 00 03 00 00 00 0a 00 00 00 03 00 00 00 78 79 7a", false},
        {"no bytes", "", 0, "01 10 00 00 00 00 00 00", true},
        {"null data", nullptr, 0, "01 10 00 00 ff ff ff ff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelo::DefaultByteArrayMessage message(c.data, c.length, false);
        const std::string body = bodyOf(message);
        EXPECT_EQ(hex(octets(c.body)), hex(body));

        kelo::DefaultByteArrayMessage back("old", 3, true);
        ASSERT_EQ(0, readInto(back, body));
        void* data = reinterpret_cast<void*>(1);
        unsigned int length = 99;
        back.getData(data, length, false);
        if (c.readsBackNull) {
            EXPECT_EQ(nullptr, data);
            EXPECT_EQ(0u, length);
        } else {
            EXPECT_EQ(std::string(c.data, c.length), std::string(static_cast<char*>(data), length));
        }
    }
}

TEST(DefaultMessagesTest, BorrowedBytesStayTheCallersAndCopiesOutliveTheMessage) {
    // A buffer on the stack: freeing it would be reported, and so would a
    // second free of a copy.
    char borrowed[10] = "borrowed!";
    {
        kelo::DefaultByteArrayMessage message(borrowed, 10, false);
        void* data = nullptr;
        unsigned int length = 0;
        message.getData(data, length, false);
        EXPECT_EQ(static_cast<void*>(borrowed), data);
        kelo::DefaultBinaryMessage binary;
        binary.setData(borrowed, 10, false);
        EXPECT_EQ(borrowed, binary.getData(length));
        binary.setData("abc", 3, true);
    }
    EXPECT_STREQ("borrowed!", borrowed);

    void* copy = nullptr;
    unsigned int length = 0;
    {
        kelo::DefaultByteArrayMessage message("copied", 6, true);
        message.getData(copy, length, true);
    }
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("copied", std::string(static_cast<char*>(copy), length));
    delete[] static_cast<char*>(copy);
}

}  // namespace
