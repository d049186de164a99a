// Bodies of calls as they travel, and how received bodies are read.
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/TestInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::fillRecycledBlocks;
using interfacetest::hexOf;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(CallMarshalTest, ATextAndANumberTravelAlignedFromTheBodysStart) {
    ITestEcho::say_Call call("ab", 7);
    ASSERT_TRUE(call.isMarshalled());
    EXPECT_EQ("01000000" "03000000" "616200" "00" "07000000", hexOf(bodyOf(call)));
    EXPECT_EQ("say", std::string(call.getName().c_str()));
}

TEST(CallMarshalTest, ACallWithoutArgumentsIsTheFlagOctetAlone) {
    ITestEcho::ping_Call sent;
    sent.marshal();
    EXPECT_EQ("01", hexOf(bodyOf(sent)));
    ITestEcho::ping_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(bodyOf(sent)).get()));
    EXPECT_EQ(0, received.getStatus());
}

TEST(CallMarshalTest, ShortsAlignToTwoAndRecordsFollowAtTheCurrentPosition) {
    const TestPoint point{4, "p"};
    const uint32_t sequence = 5;
    ITestEcho::measure_Call call(int16_t(-3), uint16_t(9), uint32_t(70000), point, &sequence);
    ASSERT_TRUE(call.isMarshalled());
    EXPECT_EQ("01" "00" "fdff" "0900" "0000" "70110100" "04000000" "02000000" "7000" "0000" "05000000",
              hexOf(bodyOf(call)));
}

TEST(CallMarshalTest, EveryKindArrivesAsItWasSent) {
    const TestCallBack handle{5, 6};
    const ACE_CString reason("why");
    VorErrorInfo error(-3, "f.cpp:1", "detail", "name", vor::ArgList{"a"});
    ACE_Message_Block data(4);
    data.copy("data", 4);
    ITestEcho::report_Call sent(&handle, &reason, &error, &data);
    ASSERT_TRUE(sent.isMarshalled());
    // The callback handle adds no byte: the text comes right after the flag.
    EXPECT_EQ("0100000004000000", hexOf(bodyOf(sent).substr(0, 8)));

    ITestEcho::report_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(bodyOf(sent)).get()));
    EXPECT_EQ(0, received.getStatus());
    ASSERT_NE(nullptr, received.argument<0>());
    EXPECT_EQ(0u, received.argument<0>()->first);  // never the sender's value
    EXPECT_EQ(0u, received.argument<0>()->second);
    EXPECT_STREQ("why", received.argument<1>()->c_str());
    EXPECT_EQ(-3, received.argument<2>()->getCode());
    EXPECT_STREQ("name", received.argument<2>()->getName().c_str());
    EXPECT_EQ("data", interfacetest::bytesOf(received.argument<3>().get()));
}

TEST(CallMarshalTest, AnEmptyTextArrivesAsAnEmptyTextNotANullPointer) {
    const TestCallBack handle{};
    const ACE_CString empty;
    ITestEcho::report_Call sent(&handle, &empty, static_cast<const IVorErrorInfo*>(nullptr),
                                static_cast<const ACE_Message_Block*>(nullptr));
    // A null data block cannot be written: the call is not marshalled.
    EXPECT_FALSE(sent.isMarshalled());
    EXPECT_EQ(nullptr, sent.getMessageBlock());

    ACE_Message_Block data(size_t(0));
    sent.remarshal(&handle, &empty, nullptr, &data);
    ASSERT_TRUE(sent.isMarshalled());
    EXPECT_EQ("01000000" "01000000" "00" "000000" "00000000" "00000000", hexOf(bodyOf(sent)));
    ITestEcho::report_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(bodyOf(sent)).get()));
    EXPECT_EQ(0, received.getStatus());
    ASSERT_NE(nullptr, received.argument<1>());
    EXPECT_STREQ("", received.argument<1>()->c_str());
    EXPECT_EQ(nullptr, received.argument<2>());  // a null error travels as the code 0
}

TEST(CallMarshalTest, RemarshalFillsTheSameCallAgain) {
    ITestEcho::say_Call call("ab", 7);
    call.remarshal("xyz", 1);
    EXPECT_EQ("01000000" "04000000" "78797a00" "01000000", hexOf(bodyOf(call)));
}

// Calls whose writers pad with zeros themselves (their first buffer is not
// zero-filled), calls with a record's own writer (it is), and a body that
// grew past its first buffer: no byte of old memory in any gap.
TEST(CallMarshalTest, AlignmentGapsAreZerosWhateverTheRecycledMemoryHeld) {
    const TestPoint point{4, "p"};
    const TestPoint longPoint{4, ACE_CString(std::string(198, 'q').c_str())};
    const uint32_t sequence = 5;
    const std::string longLabel = hexOf(std::string(198, 'q'));
    struct Case {
        const char* name;
        std::string (*body)(const TestPoint&, const TestPoint&, const uint32_t&);
        std::string hex;
    };
    const Case cases[] = {
        {"text and number", [](const TestPoint&, const TestPoint&, const uint32_t&) {
             return bodyOf(ITestEcho::say_Call("ab", 7));
         },
         "01000000" "03000000" "616200" "00" "07000000"},
        {"record by value", [](const TestPoint& p, const TestPoint&, const uint32_t& n) {
             return bodyOf(ITestEcho::measure_Call(int16_t(-3), uint16_t(9), uint32_t(70000), p, &n));
         },
         "01" "00" "fdff" "0900" "0000" "70110100" "04000000" "02000000" "7000" "0000" "05000000"},
        {"grown past the first buffer", [](const TestPoint&, const TestPoint& p, const uint32_t& n) {
             return bodyOf(ITestEcho::measure_Call(int16_t(-3), uint16_t(9), uint32_t(70000), p, &n));
         },
         "01" "00" "fdff" "0900" "0000" "70110100" "04000000" "c7000000" + longLabel + "00" "00" "05000000"},
    };
    for (const Case& c : cases) {
        fillRecycledBlocks(0xaa);
        EXPECT_EQ(c.hex, hexOf(c.body(point, longPoint, sequence))) << c.name;
    }
}

TEST(CallMarshalTest, TheBodyOutlivesItsCallWhileASenderHoldsIt) {
    auto* call = new ITestEcho::say_Call("ab", 7);
    ASSERT_TRUE(call->isMarshalled());
    ACE_Data_Block* held = call->getMessageBlock()->data_block()->duplicate();
    const size_t start = static_cast<size_t>(call->getMessageBlock()->rd_ptr() - held->base());
    const std::string body = bodyOf(*call);
    delete call;
    // The call let go of its own reference, and of nothing more.
    EXPECT_EQ(1, held->reference_count());
    EXPECT_EQ(body, std::string(held->base() + start, body.size()));
    held->release();
}

TEST(CallMarshalTest, ReadingStopsAtTheFirstArgumentThatIsNotThere) {
    const std::string whole = bodyOf(ITestEcho::say_Call("ab", 7));
    struct Case {
        size_t length;
        int32_t status;
        const char* text;
        int32_t number;
    } cases[] = {
        {1, -1, "", 0},     // only the flag
        {10, -1, "", 0},    // the text cut short
        {11, -2, "ab", 0},  // cut after the text
        {14, -2, "ab", 0},  // the number cut short
        {16, 0, "ab", 7},
    };
    for (const Case& c : cases) {
        ITestEcho::say_Call received;
        ASSERT_EQ(0, received.unmarshal(bodyBlock(whole.substr(0, c.length)).get())) << c.length;
        EXPECT_EQ(c.status, received.getStatus()) << c.length;
        EXPECT_STREQ(c.text, received.argument<0>().c_str()) << c.length;
        EXPECT_EQ(c.number, received.argument<1>()) << c.length;
    }
}

TEST(CallMarshalTest, ACountOrLengthBeyondTheBodyIsRefusedBeforeAnythingIsAllocated) {
    // A data block claiming 4 GiB, and a text claiming 2 GiB.
    const std::string hugeBlock = bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    ITestEcho::report_Call report;
    ASSERT_EQ(0, report.unmarshal(bodyBlock(hugeBlock).get()));
    EXPECT_EQ(-4, report.getStatus());
    EXPECT_EQ(nullptr, report.argument<3>());
    ITestEcho::say_Call say;
    ASSERT_EQ(0, say.unmarshal(bodyBlock(bytes({1, 0, 0, 0, 0, 0, 0, 0x80, 'a'})).get()));
    EXPECT_EQ(-1, say.getStatus());
}

TEST(CallMarshalTest, AFlagOfZeroMeansABigEndianBody) {
    const std::string body = bytes({0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 0, 0, 0, 0, 0, 7});
    ITestEcho::say_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(body).get()));
    EXPECT_EQ(0, received.getStatus());
    EXPECT_STREQ("ab", received.argument<0>().c_str());
    EXPECT_EQ(7, received.argument<1>());
}

TEST(CallMarshalTest, AlignmentCountsFromTheBodyWhereverItsBytesLie) {
    const std::string whole = bodyOf(ITestEcho::say_Call("ab", 7));
    for (size_t offset : {1, 3, 5}) {
        ITestEcho::say_Call received;
        ASSERT_EQ(0, received.unmarshal(bodyBlock(whole, offset).get()));
        EXPECT_EQ(0, received.getStatus()) << offset;
        EXPECT_EQ(7, received.argument<1>()) << offset;
    }
}

TEST(CallMarshalTest, ABodyWithoutItsFlagIsRefused) {
    ITestEcho::ping_Call received;
    EXPECT_EQ(-1, received.unmarshal(bodyBlock("").get()));
    EXPECT_EQ(-1, received.unmarshal(nullptr));
}

TEST(CallMarshalTest, AClonePrototypeIsANewEmptyCallOfTheSameMethod) {
    ITestEcho::say_Call call("ab", 7);
    std::unique_ptr<tranzo::Call> clone(call.clone());
    ASSERT_NE(nullptr, dynamic_cast<ITestEcho::say_Call*>(clone.get()));
    EXPECT_EQ(nullptr, clone->getMessageBlock());
    EXPECT_STREQ("say", clone->getName().c_str());
}

TEST(CallMarshalTest, TheNameTableAndPrototypesFollowTheMethodOrder) {
    const std::vector<std::string> names(std::begin(ITestEcho::InterfaceNameTable),
                                         std::end(ITestEcho::InterfaceNameTable));
    EXPECT_EQ((std::vector<std::string>{"ITestEcho", "say", "ping", "report", "measure", "hold"}), names);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    ITestEcho::registerPrototypes(prototypes);
    std::vector<std::string> order;
    tranzo::Call** entry = nullptr;
    for (auto it = prototypes.begin(); it.next(entry); it.advance()) {
        order.push_back((*entry)->getName().c_str());
        delete *entry;
    }
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), order);
}

}  // namespace
