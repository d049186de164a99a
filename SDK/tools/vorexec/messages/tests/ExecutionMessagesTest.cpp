// The execution messages' item streams, byte for byte, and their reading.
#include "SDK/tools/vorexec/messages/ExecutionMessages.h"

#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/KeloException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using cpptest::hex;
using cpptest::octets;

namespace {

std::string bodyOf(kelo::Message& message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("ExecutionMessagesTest");
    kelo::KeloSmartPtr<kelo::OutputStream> out(new kelo::OutputStream(stream.get()));
    message.serialize(out);
    return cpptest::bodyOf(stream.get());
}

void readInto(kelo::Message& message, const std::string& body) {
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    kelo::KeloSmartPtr<kelo::InputStream> in(new kelo::InputStream(stream));
    stream->Release();
    message.deserialize(in);
}

// Items: "01" opens the body; each item is its type octet, then its value
// aligned to four octets. int32 = 01, text length = 0b, text = 0c.
const char CONTEXT_BODY[] =
    "01"
    "01 00 00 01 00 00 00"           // major 1
    "01 00 00 00 00 00 00 00"        // minor 0
    "0b 00 00 00 01 00 00 00"        // pre: length 1
    "0c 00 00 00 01 00 00 00 70"     //      "p"
    "0b 00 00 00 00 00 00"           // post: empty, length 0 only
    "01 00 00 00 02 00 00 00"        // two variables
    "0b 00 00 00 03 00 00 00"        // "A=1"
    "0c 00 00 00 03 00 00 00 41 3d 31"
    "0b 02 00 00 00"                 // "B="
    "0c 00 00 00 02 00 00 00 42 3d";

TEST(ExecutionMessagesTest, SessionContextGoldenBodyAndReadBack) {
    vorexec::ExecutionSessionContext context;
    context.setPreCommand("p");
    context.setPostCommand("");
    context.addEnvironment("A", "1");
    context.addEnvironment("B", "");
    EXPECT_EQ(hex(octets(CONTEXT_BODY)), hex(bodyOf(context)));

    vorexec::ExecutionContext back;
    readInto(back, octets(CONTEXT_BODY));
    EXPECT_EQ(1, back.getMajorVersion());
    EXPECT_EQ(0, back.getMinorVersion());
    ASSERT_NE(nullptr, back.getPreCommand());
    EXPECT_EQ("p", *back.getPreCommand());
    ASSERT_NE(nullptr, back.getPostCommand());
    EXPECT_EQ("", *back.getPostCommand());
    EXPECT_EQ((std::vector<std::string>{"A=1", "B="}), back.getEnvironment());
}

TEST(ExecutionMessagesTest, AbsentTextsAreTheSingleLengthMinusOne) {
    // What run sends: nothing set.
    vorexec::ExecutionSessionContext context;
    const std::string body = octets(
        "01 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00"
        "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(body), hex(bodyOf(context)));
    vorexec::ExecutionContext back;
    readInto(back, body);
    EXPECT_EQ(nullptr, back.getPreCommand());
    EXPECT_EQ(nullptr, back.getPostCommand());
    EXPECT_TRUE(back.getEnvironment().empty());
}

TEST(ExecutionMessagesTest, TaskInputGoldenBodyAndReadBack) {
    vorexec::ExecutionCommandContext input;
    input.setCommand("exit 3");
    const std::string body = octets(
        "01 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00"
        "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00"
        "0b 00 00 00 06 00 00 00 0c 00 00 00 06 00 00 00 65 78 69 74 20 33");
    EXPECT_EQ(hex(body), hex(bodyOf(input)));
    vorexec::ExecutionInput back;
    readInto(back, body);
    ASSERT_NE(nullptr, back.getCommand());
    EXPECT_EQ("exit 3", *back.getCommand());
    EXPECT_EQ(nullptr, back.getPreCommand());
}

// Version 1.0 (an older service): the code alone; 1.1 adds the command's
// standard output and error after it.
TEST(ExecutionMessagesTest, TaskOutputBodiesAndReadBack) {
    const std::string oldBody = octets("01 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 03 00 00 00");
    vorexec::ExecutionOutput old(99, "stale", "stale");
    readInto(old, oldBody);
    EXPECT_EQ(3, old.getExitCode());
    EXPECT_EQ(0, old.getMinorVersion());
    EXPECT_EQ("", old.getOutput());
    EXPECT_EQ("", old.getError());

    vorexec::ExecutionOutput output(3, "line 1\nline 2\n", "oops\n");
    const std::string body = bodyOf(output);
    EXPECT_EQ(hex(octets("01 01 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 03 00 00 00")),
              hex(body.substr(0, 24)));
    vorexec::ExecutionOutput back(99, "stale", "stale");
    readInto(back, body);
    EXPECT_EQ(3, back.getExitCode());
    EXPECT_EQ(1, back.getMajorVersion());
    EXPECT_EQ(1, back.getMinorVersion());
    EXPECT_EQ("line 1\nline 2\n", back.getOutput());
    EXPECT_EQ("oops\n", back.getError());

    // Both empty travel as empty texts and read back so.
    vorexec::ExecutionOutput quiet(0);
    vorexec::ExecutionOutput quietBack(7, "x", "y");
    readInto(quietBack, bodyOf(quiet));
    EXPECT_EQ(0, quietBack.getExitCode());
    EXPECT_EQ("", quietBack.getOutput());
    EXPECT_EQ("", quietBack.getError());
}

TEST(ExecutionMessagesTest, MajorVersionChecks) {
    // major, then minor 0, then what a version-1 body holds after them.
    auto bodyWithMajor = [](const char* major, const char* rest) {
        return octets(std::string("01 01 00 00 ") + major + " 01 00 00 00 00 00 00 00 " + rest);
    };
    const char contextRest[] = "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00";
    const std::string inputRest = std::string(contextRest) + " 0b 00 00 00 ff ff ff ff";
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"context 2",
         [&] {
             vorexec::ExecutionContext m;
             readInto(m, bodyWithMajor("02 00 00 00", contextRest));
         },
         "Invalid ExecutionContext major version 2.  Expected version 1"},
        {"context 0",
         [&] {
             vorexec::ExecutionContext m;
             readInto(m, bodyWithMajor("00 00 00 00", contextRest));
         },
         nullptr},
        {"input 2",
         [&] {
             vorexec::ExecutionInput m;
             readInto(m, bodyWithMajor("02 00 00 00", inputRest.c_str()));
         },
         "Invalid ExecutionInput major version 2. Expected version 1"},
        {"input 0",
         [&] {
             vorexec::ExecutionInput m;
             readInto(m, bodyWithMajor("00 00 00 00", inputRest.c_str()));
         },
         "Invalid ExecutionInput major version 0. Expected version 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.message) {
            EXPECT_NO_THROW(c.read());
            continue;
        }
        try {
            c.read();
            ADD_FAILURE() << "no exception";
        } catch (const kelo::FatalException& e) {
            EXPECT_STREQ(c.message, e.getMessage());
            EXPECT_EQ(0, e.getErrorCode());
            EXPECT_STREQ("FatalException", e.getErrorType());
        }
    }
}

TEST(ExecutionMessagesTest, AnEnvironmentCountBeyondTheBodyIsRefusedNotAllocated) {
    vorexec::ExecutionContext m;
    const std::string body = octets("01 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00"
                                    "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 ff ff ff 7f");
    EXPECT_THROW(readInto(m, body), kelo::KeloException);
}

TEST(ExecutionMessagesTest, CopyingConstructorsAndTextEntries) {
    // Null pre, empty post, one entry given as a whole text.
    std::string post = "";
    vorexec::ExecutionContext context(nullptr, post.c_str());
    context.addEnvironment(std::string("A=1"));
    post = "changed";
    const std::string body = octets(
        "01 01 00 00 01 00 00 00 01 00 00 00 00 00 00 00"
        "0b 00 00 00 ff ff ff ff 0b 00 00 00 00 00 00 00"
        "01 00 00 00 01 00 00 00 0b 00 00 00 03 00 00 00 0c 00 00 00 03 00 00 00 41 3d 31");
    EXPECT_EQ(59u, body.size());
    EXPECT_EQ(hex(body), hex(bodyOf(context)));
}

TEST(ExecutionMessagesTest, MinorVersionIsNeverChecked) {
    const std::string minor7 = "01 01 00 00 01 00 00 00 01 00 00 00 07 00 00 00 ";
    const char texts[] = "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00";
    vorexec::ExecutionContext context;
    EXPECT_NO_THROW(readInto(context, octets(minor7 + texts)));
    EXPECT_EQ(7, context.getMinorVersion());
    vorexec::ExecutionInput input;
    EXPECT_NO_THROW(readInto(input, octets(minor7 + texts + " 0b 00 00 00 ff ff ff ff")));
    EXPECT_EQ(7, input.getMinorVersion());
    vorexec::ExecutionOutput output;
    EXPECT_NO_THROW(readInto(output, octets(minor7 + "01 00 00 00 05 00 00 00")));
    EXPECT_EQ(5, output.getExitCode());
}

TEST(ExecutionMessagesTest, ASecondReadReplacesEverythingEvenWhenRefused) {
    vorexec::ExecutionCommandContext filled;
    filled.setPreCommand("pre");
    filled.setPostCommand("post");
    filled.setCommand("old");
    filled.addEnvironment("X", "1");
    vorexec::ExecutionInput input;
    readInto(input, bodyOf(filled));
    ASSERT_NE(nullptr, input.getCommand());

    vorexec::ExecutionCommandContext other;
    other.setCommand("new");
    readInto(input, bodyOf(other));
    EXPECT_EQ(nullptr, input.getPreCommand());
    EXPECT_EQ(nullptr, input.getPostCommand());
    EXPECT_TRUE(input.getEnvironment().empty());
    EXPECT_EQ("new", *input.getCommand());

    // A refused version leaves nothing of the earlier read behind.
    const std::string major2 = octets(
        "01 01 00 00 02 00 00 00 01 00 00 00 00 00 00 00"
        "0b 00 00 00 ff ff ff ff 0b 00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00 0b 00 00 00 ff ff ff ff");
    EXPECT_THROW(readInto(input, major2), kelo::FatalException);
    EXPECT_EQ(nullptr, input.getCommand());
}

}  // namespace
