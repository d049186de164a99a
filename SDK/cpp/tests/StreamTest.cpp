// Messages and typed streams against kelobase's own streams.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/cpp/tests/SampleMessage.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

using cpptest::hex;
using cpptest::octets;

namespace {

// Checks the octets that typed writes leave in a stream, and that typed reads turn them back into
// the same values. Most tests are tables of cases: written() runs a writer on a fresh stream and
// returns the body, which is compared as hex, and reading() opens a typed stream over a body.
// Other tests feed in wrong types, false lengths and throwing messages, and expect a fixed error
// code. The address space test lowers a limit of its process and so has to run in a death test's
// child.
kelo::InterfaceSmartPtr<kelo::IOutputStream> newOutput() { return kelo::allocateOutputStream("StreamTest"); }

// The body the writer leaves in a new stream.
std::string written(const std::function<void(kelo::OutputStream&)>& writer) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = newOutput();
    kelo::KeloSmartPtr<kelo::OutputStream> out(new kelo::OutputStream(stream.get()));
    writer(*out);
    // The typed stream writes into the stream held here, so the body is taken from that one after
    // the writer has returned.
    return cpptest::bodyOf(stream.get());
}

kelo::KeloSmartPtr<kelo::InputStream> reading(const std::string& body) {
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    kelo::KeloSmartPtr<kelo::InputStream> in(new kelo::InputStream(stream));
    // Gives up this function's own reference; the typed stream keeps the input alive from here on.
    stream->Release();
    return in;
}

TEST(StreamTest, SampleMessageGivesTheWorkedExampleBody) {
    SampleMessage message(42, "abc", true, 5);
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = newOutput();
    ASSERT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    // After the leading octet, an item is a type octet, padding up to the value's alignment, then
    // the value, low octet first. Type 01 at offset 1 is padded to 4 and holds 2a, which is 42.
    // The text is a length item 0b with 3, then a 0c item with its own length 3 and "abc" at 24 to
    // 26. The bool 07 01 needs no padding. Type 0f at 29 is padded to 32, and its eight octets end
    // the body at 40.
    const std::string expected = octets(
        "01 01 00 00 2a 00 00 00 0b 00 00 00 03 00 00 00 0c 00 00 00 03 00 00 00 61 62 63 07 01 0f 00 00 05 00 00 "
        "00 00 00 00 00");
    EXPECT_EQ(hex(expected), hex(cpptest::bodyOf(stream.get())));
    EXPECT_EQ(40u, expected.size());

    SampleMessage back;
    kelo::IInputStream* input = cpptest::inputStreamOver(expected);
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(back).deserialize(input));
    input->Release();
    EXPECT_TRUE(back == message);
}

TEST(StreamTest, TextsAndByteArraysFollowTheLengthConvention) {
    static char data[] = "xabcx";
    struct Case {
        const char* name;
        std::function<void(kelo::OutputStream&)> write;
        const char* body;
        std::function<void(kelo::InputStream&)> readBack;
    } cases[] = {
        {"a null text is its length item -1 only and reads back null",
         [](kelo::OutputStream& out) { out.write(static_cast<const char*>(nullptr)); }, "01 0b 00 00 ff ff ff ff",
         [](kelo::InputStream& in) {
             // Starts as a pointer that is not null, so the null seen below must have been stored
             // by read. It is never dereferenced.
             char* text = reinterpret_cast<char*>(1);
             in.read(text);
             EXPECT_EQ(nullptr, text);
         }},
        {"an empty text is length 0 and reads back empty, not null",
         [](kelo::OutputStream& out) { out.write(""); }, "01 0b 00 00 00 00 00 00",
         [](kelo::InputStream& in) {
             char* text = nullptr;
             in.read(text);
             ASSERT_NE(nullptr, text);
             EXPECT_STREQ("", text);
             // A text read into a char* belongs to the caller and is freed with delete[].
             delete[] text;
         }},
        {"a std::string travels as its characters",
         [](kelo::OutputStream& out) { out.write(std::string("hi")); },
         "01 0b 00 00 02 00 00 00 0c 00 00 00 02 00 00 00 68 69",
         [](kelo::InputStream& in) {
             std::string text;
             in.read(text);
             EXPECT_EQ("hi", text);
         }},
        {"a byte array of 0 reads back null and 0",
         [](kelo::OutputStream& out) { out.writeByteArray(kelo::ByteArray{data, 0, 0}); },
         "01 10 00 00 00 00 00 00",
         [](kelo::InputStream& in) {
             // Starts with data and length 1, so that null and 0 can only come from the read.
             kelo::ByteArray array{data, 1, 1};
             in.readByteArray(array);
             EXPECT_EQ(nullptr, array.data);
             EXPECT_EQ(0, array.length);
         }},
        {"a null byte array is its length item -1 only",
         [](kelo::OutputStream& out) { out.writeByteArray(kelo::ByteArray{nullptr, 0, 9}); },
         "01 10 00 00 ff ff ff ff",
         [](kelo::InputStream& in) {
             // The writer was given length 9 with null data: the null decides, -1 is written, and
             // the 9 is not seen again.
             kelo::ByteArray array;
             in.readByteArray(array);
             EXPECT_EQ(nullptr, array.data);
             EXPECT_EQ(0, array.length);
         }},
        {"a byte array is its length, then one bytes item from data + offset",
         [](kelo::OutputStream& out) { out.writeByteArray(kelo::ByteArray{data, 1, 3}); },
         "01 10 00 00 03 00 00 00 0a 00 00 00 03 00 00 00 61 62 63",
         [](kelo::InputStream& in) {
             // Offset 1 and length 3 pick "abc" out of "xabcx". The offset does not travel, so the
             // array read back starts at its data pointer.
             kelo::ByteArray array;
             in.readByteArray(array);
             ASSERT_NE(nullptr, array.data);
             EXPECT_EQ("abc", std::string(array.data, array.length));
             delete[] array.data;
         }},
    };
    // Each case is checked in both directions: the body against the expected octets, then that
    // same body through the matching read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = written(c.write);
        EXPECT_EQ(hex(octets(c.body)), hex(body));
        kelo::KeloSmartPtr<kelo::InputStream> in = reading(body);
        c.readBack(*in);
    }
}

// long and unsigned long travel as the 32-bit items of int and unsigned int;
// only long long and unsigned long long are 64-bit items.
TEST(StreamTest, EachNumberTypeIsItsOwnItem) {
    struct Case {
        const char* name;
        std::function<void(kelo::OutputStream&)> write;
        // The expected octet at offset 1 of the body, where the first item's type stands.
        int type;
        // The variables start from a value other than the expected one, so a read that stores
        // nothing gives false.
        std::function<bool(kelo::InputStream&)> readsBack;
    } cases[] = {
        {"int", [](kelo::OutputStream& o) { o.write(-7); }, 1,
         [](kelo::InputStream& i) { int v = 0; i.read(v); return v == -7; }},
        {"unsigned int", [](kelo::OutputStream& o) { o.write(7u); }, 2,
         [](kelo::InputStream& i) { unsigned int v = 0; i.read(v); return v == 7u; }},
        {"long", [](kelo::OutputStream& o) { o.write(-0x12345678L); }, 1,
         [](kelo::InputStream& i) { long v = 0; i.read(v); return v == -0x12345678L; }},
        {"unsigned long", [](kelo::OutputStream& o) { o.write(0xFEDCBA98UL); }, 2,
         [](kelo::InputStream& i) { unsigned long v = 0; i.read(v); return v == 0xFEDCBA98UL; }},
        {"long long", [](kelo::OutputStream& o) { o.write(-0x123456789LL); }, 9,
         [](kelo::InputStream& i) { long long v = 0; i.read(v); return v == -0x123456789LL; }},
        {"unsigned long long", [](kelo::OutputStream& o) { o.write(5ULL); }, 15,
         [](kelo::InputStream& i) { unsigned long long v = 0; i.read(v); return v == 5ULL; }},
        {"short", [](kelo::OutputStream& o) { o.write(static_cast<short>(-3)); }, 13,
         [](kelo::InputStream& i) { short v = 0; i.read(v); return v == -3; }},
        {"unsigned short", [](kelo::OutputStream& o) { o.write(static_cast<unsigned short>(3)); }, 14,
         [](kelo::InputStream& i) { unsigned short v = 0; i.read(v); return v == 3; }},
        {"char", [](kelo::OutputStream& o) { o.write('q'); }, 8,
         [](kelo::InputStream& i) { char v = 0; i.read(v); return v == 'q'; }},
        {"bool", [](kelo::OutputStream& o) { o.write(true); }, 7,
         [](kelo::InputStream& i) { bool v = false; i.read(v); return v; }},
        {"double", [](kelo::OutputStream& o) { o.write(2.5); }, 6,
         [](kelo::InputStream& i) { double v = 0; i.read(v); return v == 2.5; }},
        {"float", [](kelo::OutputStream& o) { o.write(1.5f); }, 5,
         [](kelo::InputStream& i) { float v = 0; i.read(v); return v == 1.5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = written(c.write);
        // Stops here on a short body, as the type is taken from index 1.
        ASSERT_GE(body.size(), 2u);
        EXPECT_EQ(c.type, static_cast<unsigned char>(body[1]));
        kelo::KeloSmartPtr<kelo::InputStream> in = reading(body);
        EXPECT_TRUE(c.readsBack(*in));
    }
}

// The items' bytes: a long is the int item, an unsigned long the unsigned
// int item, each at its range's ends; one step beyond is refused, nothing
// is written, and the stream stays usable.
TEST(StreamTest, LongsAreThirtyTwoBitItemsAndOutOfRangeValuesAreRefused) {
    // The cases need a 64-bit long, as on 64-bit Linux. Even -2147483648L is the negation of
    // 2147483648L, which a 32-bit long cannot hold.
    struct Case {
        const char* name;
        std::function<void(kelo::OutputStream&)> write;
        const char* body;  // empty: refused
    } cases[] = {
        {"long max", [](kelo::OutputStream& o) { o.write(2147483647L); }, "01 01 00 00 ff ff ff 7f"},
        {"long min", [](kelo::OutputStream& o) { o.write(-2147483648L); }, "01 01 00 00 00 00 00 80"},
        {"long -1 equals int -1", [](kelo::OutputStream& o) { o.write(-1L); }, "01 01 00 00 ff ff ff ff"},
        {"unsigned long max", [](kelo::OutputStream& o) { o.write(4294967295UL); }, "01 02 00 00 ff ff ff ff"},
        {"unsigned long 0", [](kelo::OutputStream& o) { o.write(0UL); }, "01 02 00 00 00 00 00 00"},
        {"long above", [](kelo::OutputStream& o) { o.write(2147483648L); }, ""},
        {"long below", [](kelo::OutputStream& o) { o.write(-2147483649L); }, ""},
        {"unsigned long above", [](kelo::OutputStream& o) { o.write(4294967296UL); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = newOutput();
        kelo::KeloSmartPtr<kelo::OutputStream> out(new kelo::OutputStream(stream.get()));
        if (*c.body) {
            c.write(*out);
            EXPECT_EQ(hex(octets(c.body)), hex(cpptest::bodyOf(stream.get())));
            continue;
        }
        try {
            c.write(*out);
            // Reached only when the write did not throw, which is the failure here.
            ADD_FAILURE() << "no exception";
        } catch (const kelo::KeloException& e) {
            // The code is written as an unsigned literal and cast, because with its high bit set
            // it is negative as an int32_t.
            EXPECT_EQ(static_cast<int32_t>(0x86004E7Eu), e.getInternalCode());
            EXPECT_NE(std::string::npos, std::string(e.what()).find("out of range")) << e.what();
        }
        // Uses the stream that has just refused a value. The body must hold the int 7 alone, which
        // shows that the refused write left no type octet or padding behind.
        out->write(7);
        EXPECT_EQ(hex(octets("01 01 00 00 07 00 00 00")), hex(cpptest::bodyOf(stream.get())));
    }
}

TEST(StreamTest, AReadOfAnotherTypeFailsWithKelobasesCode) {
    // The body holds an int item, type 1, while the read below asks for a long long, type 9.
    kelo::KeloSmartPtr<kelo::InputStream> in = reading(written([](kelo::OutputStream& o) { o.write(1); }));
    try {
        long long value = 0;
        in->read(value);
        ADD_FAILURE() << "no exception";
    } catch (const kelo::KeloException& e) {
        EXPECT_EQ(static_cast<int32_t>(0x86004E9Au), e.getInternalCode());
    }
}

// Finds the line that starts with "VmSize:", skips those seven characters and turns the kB figure
// into bytes: "VmSize: 2048 kB" gives 2097152. stol skips the blanks and stops at the unit.
// Without such a line the result is 0, and a limit built on it would be a bare 256 MiB.
long addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7)) * 1024;
    return 0;
}

// The code a read of the body gives with no more than 256 MiB of address
// space to spare; 0 when it succeeds.
int32_t codeUnderLimit(const std::string& body, bool byteArray) {
    // The limit counts the whole address space, so what is already in use is added to the 256 MiB.
    // An attempt to allocate 0x7FFFFFF0 octets, nearly 2 GiB, cannot succeed under it.
    const rlim_t limit = static_cast<rlim_t>(addressSpaceInUse()) + (256L << 20);
    // Sets the soft and the hard limit alike. An unprivileged process cannot raise a hard limit
    // again, so this function must not be called in the process that runs the other tests.
    rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
    kelo::KeloSmartPtr<kelo::InputStream> in = reading(body);
    try {
        if (byteArray) {
            kelo::ByteArray array;
            in->readByteArray(array);
            // A read that succeeds hands over the array, so it is freed before 0 is returned.
            delete[] array.data;
        } else {
            char* text = nullptr;
            in->read(text);
            delete[] text;
        }
    } catch (const kelo::KeloException& e) {
        return e.getInternalCode();
    }
    return 0;
}

// A length a peer wrote must not make the reader allocate it: 0x7FFFFFF0
// with eight octets behind it is refused before any allocation.
TEST(StreamTest, ALengthBeyondTheBodyIsRefusedBeforeAllocating) {
    // In this style the death test's child starts the test program anew instead of going on from a
    // bare fork, which matters once threads exist. gtest restores its flags after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The header of a 0c item that claims one character, with none following. It gives the reader
    // exactly eight octets after the false length.
    const std::string eight = octets("0c 00 00 00 01 00 00 00");
    // The octets f0 ff ff 7f, low one first, are the length 0x7FFFFFF0.
    const std::string text = octets("01 0b 00 00 f0 ff ff 7f") + eight;
    const std::string array = octets("01 10 00 00 f0 ff ff 7f") + eight;
    // The child turns the comparison into its exit status, 0 for the expected code and 1 for
    // another, so the lowered limit ends with the child.
    EXPECT_EXIT(std::exit(codeUnderLimit(text, false) == static_cast<int32_t>(0x86004E47u) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(codeUnderLimit(array, true) == static_cast<int32_t>(0x86004E47u) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    // A length that fits is read as before.
    const std::string fits = octets("01 0b 00 00 02 00 00 00 0c 00 00 00 02 00 00 00 68 69");
    // Runs in the parent, where no limit was set.
    std::string read;
    reading(fits)->read(read);
    EXPECT_EQ("hi", read);
}

// A message whose deserialize throws what it is given.
struct ThrowingMessage : public kelo::Message {
    // Must be set before the message is used, as calling an empty std::function throws
    // std::bad_function_call. When it returns normally, deserialize goes on to read an int.
    std::function<void()> toThrow;
    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>&) override { toThrow(); }
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& in) override {
        toThrow();
        int value = 0;
        in->read(value);
    }
};

TEST(StreamTest, NothingAMessageThrowsEscapesIntoKelobase) {
    struct Case {
        const char* name;
        std::function<void()> toThrow;
        // Expected both as the return value and as the code of the last error.
        uint32_t code;
        // Null where the text is not compared.
        const char* description;
    } cases[] = {
        {"a FatalException built by the user", [] { throw kelo::FatalException("m", 3); }, 0x80000001u, "m"},
        {"a standard exception", [] { throw std::runtime_error("x"); }, 0x80000001u, "Unexpected Exception Caught"},
        {"an integer", [] { throw 7; }, 0x80000001u, "Unexpected Exception Caught"},
        {"a read of another type: kelobase's own error", [] {}, 0x86004E9Au, nullptr},
    };
    // A text body, so that the int read fails with a type mismatch, 0x86004E9A, in the case whose
    // function throws nothing.
    const std::string textBody = written([](kelo::OutputStream& o) { o.write("abc"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingMessage message;
        message.toThrow = c.toThrow;
        kelo::IInputStream* input = cpptest::inputStreamOver(textBody);
        // Called through the interface, where an exception has to come back as a return code.
        EXPECT_EQ(static_cast<int32_t>(c.code), static_cast<kelo::ISerializeable&>(message).deserialize(input));
        input->Release();
        const cpptest::LastError last = cpptest::takeLastError();
        EXPECT_EQ(static_cast<int32_t>(c.code), last.code);
        if (c.description) {
            EXPECT_EQ(c.description, last.description);
        }
    }
    // An object that is no stream is refused by its interface query.
    ThrowingMessage message;
    // Does nothing, so the refusal below cannot stem from the message itself.
    message.toThrow = [] {};
    kelo::InterfaceSmartPtr<kelo::INamedAttributes> attributes = kelo::allocateNamedAttributes("StreamTest");
    EXPECT_EQ(static_cast<int32_t>(0x86004E39u),
              static_cast<kelo::ISerializeable&>(message).serialize(attributes.get()));
    EXPECT_EQ(static_cast<int32_t>(0x86004E39u), cpptest::takeLastError().code);
}

}  // namespace
