// The client records on the wire: their exact bytes where the form is
// fixed, round trips, and readers that meet cut or lying input.
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/Describe.h"
#include "interfaces/client/OrkFrontEndTypes.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "interfaces/tests/WirePattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using clientiftest::describe;
using clientiftest::matchesPattern;
using interfacetest::bodyBlock;
using interfacetest::hexOf;

// The bytes a writer leaves in a fresh little-endian stream.
template <class Write>
std::string written(Write write, bool expectGood = true) {
    // ACE_CDR_BYTE_ORDER is the byte order of the host, so the byte patterns expected below are
    // those of a little-endian machine.
    ACE_OutputCDR out(size_t(0), ACE_CDR_BYTE_ORDER);
    // With expectGood false the test is that the writer reports failure; the callers then ignore
    // the returned bytes.
    EXPECT_EQ(expectGood, write(out));
    return interfacetest::bytesOf(out.begin());
}

// A reader over the bytes, aligned as a received body is.
struct Input {
    explicit Input(const std::string& bytes) : block(bodyBlock(bytes)), in(block.get()) {}
    // Must stay declared before the stream: members are initialised in this order, and the stream
    // is built from the block.
    interfacetest::BlockPtr block;
    ACE_InputCDR in;
};

AttributeList attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    AttributeList list;
    for (const auto& pair : pairs) {
        list.names.push_back(pair.first);
        list.values.push_back(pair.second);
    }
    return list;
}

// The block is made exactly as large as the text, since copy() fails without room, and copy()
// moves the write pointer, so length() equals bytes.size(). The terminating NUL is not included.
// The caller takes over the block.
ACE_Message_Block* orkFrontEndTypesTestBlockOf(const std::string& bytes) {
    ACE_Message_Block* block = new SyncVorMessageBlock(bytes.size());
    block->copy(bytes.data(), bytes.size());
    return block;
}

// The flag pushes the list off its alignment to show the padding. The flag is at offset 0, the
// count at 2 after one pad byte, and the length 13 (12 letters and a NUL) at 4. The name ends at
// 21, so three pad bytes bring the value's length 5 to 24. Pad bytes may hold anything, hence the
// question marks.
TEST(AttributeListTest, APairAfterTheFlagOctetIsCountLengthTextAlignmentLengthText) {
    const std::string bytes = written([](ACE_OutputCDR& out) {
        return out.write_boolean(true) && (out << attributes({{attributeNames::priorityTask, "true"}}));
    });
    EXPECT_TRUE(matchesPattern("01 ?? 0100 0d000000 7072696f726974795461736b00 ?????? 05000000 7472756500", bytes))
        << hexOf(bytes);

    // The flag has to be read first here too, so that the reader skips the same padding the writer
    // put in.
    Input input(bytes);
    ACE_CDR::Boolean flag = false;
    AttributeList read;
    ASSERT_TRUE(input.in.read_boolean(flag));
    ASSERT_TRUE(input.in >> read);
    EXPECT_EQ("{priorityTask=true}", describe(read));
}

TEST(AttributeListTest, AnEmptyListIsTheCountZeroAlone) {
    EXPECT_EQ("0000", hexOf(written([](ACE_OutputCDR& out) { return out << AttributeList(); })));
}

TEST(AttributeListTest, ListsThatCannotTravelWholeAreNotWritten) {
    AttributeList uneven = attributes({{"a", "1"}});
    // Two names against one value: the writer must refuse, as the single count on the wire could
    // not describe both lists.
    uneven.names.push_back("b");
    written([&](ACE_OutputCDR& out) { return out << uneven; }, false);

    // The count is 16 bits; the 65536th pair would be lost.
    AttributeList many;
    // 65536 is 0x10000, whose low 16 bits are zero, so a writer that did not check would announce
    // an empty list.
    many.names.assign(65536, "n");
    many.values.assign(65536, "v");
    written([&](ACE_OutputCDR& out) { return out << many; }, false);
    // One pair less makes 65535, the largest count that fits, and this write must succeed.
    many.names.pop_back();
    many.values.pop_back();
    written([&](ACE_OutputCDR& out) { return out << many; });
}

TEST(AttributeListTest, AReadThatFailsKeepsThePairsReadSoFar) {
    const std::string bytes =
        written([](ACE_OutputCDR& out) { return out << attributes({{"a", "1"}, {"b", "2"}, {"c", "3"}}); });
    // The whole list takes 50 bytes. Without the last 8 it ends at offset 42, just after the name
    // "c" and before the length of its value.
    Input input(bytes.substr(0, bytes.size() - 8));
    AttributeList read;
    EXPECT_FALSE(input.in >> read);
    EXPECT_EQ("{a=1,b=2}", describe(read));
    // The third name can be read whole but its value cannot, so the reader must not keep the name
    // alone; the lists stay paired.
    EXPECT_EQ(read.names.size(), read.values.size());
}

TEST(AttributeListTest, ACountBeyondTheBytesLeftReadsNothing) {
    // Announces 65535 pairs with only 10 bytes following; the reader has to give up with the list
    // still empty.
    Input input(std::string("\xff\xff", 2) + std::string("\x01\x00\x00\x00\x00\x01\x00\x00\x00\x00", 10));
    AttributeList read;
    EXPECT_FALSE(input.in >> read);
    EXPECT_TRUE(read.names.empty());
}

TEST(SessionArrayTest, AnEmptyArrayIsTheCountZeroAndReadsBackEmptyNotNull) {
    SessionArray empty;
    const std::string bytes = written([&](ACE_OutputCDR& out) { return out << &empty; });
    // The count is 32 bits wide here, against 16 in an attribute list.
    EXPECT_EQ("00000000", hexOf(bytes));
    Input input(bytes);
    SessionArray* read = nullptr;
    ASSERT_TRUE(input.in >> read);
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->ids.empty());
    deleteSessionArray(read);
}

TEST(TaskOutputTest, AnEmptyOutputCarriesTheLengthZeroAndReadsAsAnEmptyBlock) {
    TaskOutput output;
    output.taskId = 5;
    output.output = new SyncVorMessageBlock();
    const std::string bytes = written([&](ACE_OutputCDR& out) { return out << &output; });
    // In order: the task id 5, the failed flag, three pad bytes, the output length zero and the
    // 16-bit attribute count zero.
    EXPECT_TRUE(matchesPattern("05000000 00 ?????? 00000000 0000", bytes)) << hexOf(bytes);
    Input input(bytes);
    TaskOutput* read = nullptr;
    ASSERT_TRUE(input.in >> read);
    ASSERT_NE(nullptr, read->output);
    EXPECT_EQ(0u, read->output->length());
    // The locking strategy guards the reference count of the data block, so the block read must
    // have one if duplicates of it are released on different threads.
    EXPECT_NE(nullptr, read->output->data_block()->locking_strategy());
    deleteTaskOutput(read);
}

TEST(SessionUpdateResultTest, ASuccessCarriesTheCodeZeroAloneAndReadsAsANullError) {
    SessionUpdateResult result;
    result.attributes = attributes({{"k", "v"}});
    const std::string bytes = written([&](ACE_OutputCDR& out) { return out << &result; });
    // The attribute count 1 follows the code directly, which shows that no other field of an error
    // is written when there is none.
    EXPECT_EQ("00000000" "0100", hexOf(bytes.substr(0, 6)));
    Input input(bytes);
    SessionUpdateResult* read = nullptr;
    ASSERT_TRUE(input.in >> read);
    EXPECT_EQ("result(null,{k=v})", describe(*read));
    deleteSessionUpdateResult(read);
}

// One filled record of each kind, written, and how it reads back.
struct RecordCase {
    const char* name;
    // Builds its record anew on each call and returns plain bytes, so several tests can run the
    // same case without sharing a record.
    std::function<std::string()> write;
    std::function<bool(ACE_InputCDR&, std::string&)> read;  // false, and null left, or the description
    std::string expected;
};

// Delete is the function that frees this kind of record, so one template serves the whole table.
template <class T, void (*Delete)(T*)>
bool readAndDescribe(ACE_InputCDR& in, std::string& text) {
    // A marker that is neither null nor a real record. Starting from null, the check below would
    // pass even if a failing reader never touched the pointer.
    T* record = reinterpret_cast<T*>(1);
    const bool good = in >> record;
    if (!good) {
        EXPECT_EQ(nullptr, record) << "a failed read leaves null";
        return false;
    }
    text = describe(*record);
    Delete(record);
    return true;
}

std::vector<RecordCase> recordCases() {
    return {
        {"SessionRequest",
         [] {
             SessionRequest request;
             request.name = "s1";
             request.type = "batch";
             request.sendAsap = true;
             // Room has to be made first, because copy() fails on a block without space. Three
             // bytes are copied, so the NUL of the literal does not travel.
             request.commonData.size(3);
             request.commonData.copy("cd!", 3);
             request.attributes = attributes({{attributeNames::submissionUser, "ann"}, {attributeNames::sessionTag, "t"}});
             return written([&](ACE_OutputCDR& out) { return out << &request; });
         },
         readAndDescribe<SessionRequest, deleteSessionRequest>,
         "request('s1','batch',asap,<cd!>,{submissionUser=ann,sessionTag=t})"},
        {"TaskSubmission",
         [] {
             TaskSubmission task;
             task.input = orkFrontEndTypesTestBlockOf("input");
             task.attributes = attributes({{attributeNames::priorityTask, "false"}});
             return written([&](ACE_OutputCDR& out) { return out << &task; });
         },
         readAndDescribe<TaskSubmission, deleteTaskSubmission>, "submission(<input>,{priorityTask=false})"},
        {"TaskOutput",
         [] {
             TaskOutput output;
             output.taskId = 77;
             output.failed = true;
             output.output = orkFrontEndTypesTestBlockOf("out");
             output.attributes = attributes({{attributeNames::taskTag, "x"}});
             return written([&](ACE_OutputCDR& out) { return out << &output; });
         },
         readAndDescribe<TaskOutput, deleteTaskOutput>, "output(77,failed,<out>,{taskTag=x})"},
        {"SessionUpdate",
         [] {
             // Attributes are left empty on purpose of the expected text: the record must read
             // back with {} and not fail for want of pairs.
             SessionUpdate update;
             update.commonData = orkFrontEndTypesTestBlockOf("new");
             return written([&](ACE_OutputCDR& out) { return out << &update; });
         },
         readAndDescribe<SessionUpdate, deleteSessionUpdate>, "update(<new>,{})"},
        {"SessionUpdateResult",
         [] {
             SessionUpdateResult result;
             // 0x89000010 does not fit a positive int32_t; less 2^32 it is the -1996488688 in the
             // expected text.
             result.error = new VorErrorInfo(static_cast<int32_t>(0x89000010), "u.cpp:1", "", "UPDATE", {"a"});
             result.attributes = attributes({{attributeNames::recoverable, "true"}});
             return written([&](ACE_OutputCDR& out) { return out << &result; });
         },
         readAndDescribe<SessionUpdateResult, deleteSessionUpdateResult>,
         "result(error(-1996488688,UPDATE),{recoverable=true})"},
        {"SessionArray",
         [] {
             SessionArray sessions;
             sessions.ids = {3, 4};
             sessions.texts = {"r3", "r4"};
             return written([&](ACE_OutputCDR& out) { return out << &sessions; });
         },
         readAndDescribe<SessionArray, deleteSessionArray>, "[3:r3,4:r4]"},
    };
}

TEST(ClientRecordTest, EveryRecordReadsBackAsWritten) {
    for (const RecordCase& record : recordCases()) {
        Input input(record.write());
        std::string text;
        ASSERT_TRUE(record.read(input.in, text)) << record.name;
        EXPECT_EQ(record.expected, text) << record.name;
        // A byte left over would mean that reader and writer disagree on the layout, even where
        // the description matches.
        EXPECT_EQ(0u, input.in.length()) << record.name << " leaves nothing unread";
    }
}

// Every cut of a record fails and leaves null (and, under a memory checker,
// leaks nothing).
TEST(ClientRecordTest, AReaderThatFailsMidRecordLeavesNull) {
    for (const RecordCase& record : recordCases()) {
        const std::string whole = record.write();
        // Runs from no bytes at all to one byte short; the full length is left out because it
        // reads well. Each cut gets its own Input, as a stream that has failed stays failed.
        for (size_t length = 0; length < whole.size(); ++length) {
            Input input(whole.substr(0, length));
            std::string text;
            EXPECT_FALSE(record.read(input.in, text)) << record.name << " cut at " << length;
        }
    }
}

TEST(ClientRecordTest, CountsAndLengthsBeyondTheBytesLeftAllocateNothing) {
    // 0x7fffffff in little-endian order, 2147483647, the largest length that is still positive as
    // a signed 32-bit number.
    const std::string huge("\xff\xff\xff\x7f", 4);
    struct Lie {
        const char* name;
        std::string bytes;
        std::function<bool(ACE_InputCDR&, std::string&)> read;
    };
    // Each entry is well formed up to the one count or length that lies, so the reader gets as far
    // as that field. For TaskOutput that is 4 bytes of id, the flag, 3 pad bytes and a zero
    // length, then the count 0xffff at offset 12.
    const Lie lies[] = {
        {"SessionArray count", huge + "\x01\x00\x00\x00", readAndDescribe<SessionArray, deleteSessionArray>},
        {"TaskSubmission input length", huge + "\x00\x00", readAndDescribe<TaskSubmission, deleteTaskSubmission>},
        {"SessionRequest commonData length",
         // name "", pad, type "", sendAsap, pad, then the length
         std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x01\x00\x00", 16) + huge,
         readAndDescribe<SessionRequest, deleteSessionRequest>},
        {"TaskOutput attribute count", std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff", 14),
         readAndDescribe<TaskOutput, deleteTaskOutput>},
    };
    for (const Lie& lie : lies) {
        Input input(lie.bytes);
        std::string text;
        // A reader that returns false is also checked, inside readAndDescribe, to have left null.
        EXPECT_FALSE(lie.read(input.in, text)) << lie.name;
    }
}

// The casts choose the operator for each record type, which a bare nullptr could not. The writer
// must report failure instead of reading through the pointer.
TEST(ClientRecordTest, NullRecordsAreNotWritten) {
    written([](ACE_OutputCDR& out) { return out << static_cast<const SessionRequest*>(nullptr); }, false);
    written([](ACE_OutputCDR& out) { return out << static_cast<const TaskOutput*>(nullptr); }, false);
    written([](ACE_OutputCDR& out) { return out << static_cast<const SessionArray*>(nullptr); }, false);
}

}  // namespace
