#include "messaging/wire/VorTypes.h"

#include "messaging/wire/BlockInput.h"
#include "messaging/tests/CdrTestUtil.h"
#include "common/memory/CombinedDataBlock.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "common/memory/VorACE_Allocator.h"
#include "common/memory/VorPrivate_Allocator.h"

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using cdr_test::blockOf;
using cdr_test::bytesOf;
using cdr_test::hexOf;
using cdr_test::Input;
using cdr_test::newOutput;

struct BlockRelease {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
typedef std::unique_ptr<ACE_Message_Block, BlockRelease> BlockPtr;

TEST(WireErrorTest, NegativeCodeWithDataRoundTripsByteExact) {
    VorErrorInfo error(static_cast<int32_t>(0x8d00ea62), "File.cpp:12", "detail", "name", vor::ArgList{"a", "bcd"});
    BlockPtr data(blockOf("hello"));
    error.setData(data.get());
    error.setMessage("note");
    error.setFlag(false);

    auto out = newOutput();
    ASSERT_TRUE(*out << static_cast<const IVorErrorInfo*>(&error));
    const std::string bytes = bytesOf(*out);
    EXPECT_EQ("62ea008d" "0c000000" "46696c652e6370703a313200"  // code, "File.cpp:12"
              "07000000" "64657461696c00" "00"                   // "detail", alignment
              "05000000" "6e616d6500" "000000"                   // "name", alignment
              "02000000" "02000000" "6100" "0000"                // 2 arguments: "a"
              "04000000" "62636400"                              // "bcd"
              "0100" "0000"                                      // data follows
              "05000000" "68656c6c6f" "000000"                   // the block
              "05000000" "6e6f746500",                           // "note"
              hexOf(bytes));

    Input in(bytes);
    IVorErrorInfo* read = nullptr;
    ASSERT_TRUE(*in >> read);
    std::unique_ptr<IVorErrorInfo> owned(read);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(error.getCode(), read->getCode());
    EXPECT_STREQ("File.cpp:12", read->getLocation().c_str());
    EXPECT_STREQ("detail", read->getDetail().c_str());
    EXPECT_STREQ("name", read->getName().c_str());
    EXPECT_EQ(error.getArguments(), read->getArguments());
    EXPECT_EQ("hello", bytesOf(read->getData()));
    EXPECT_STREQ("note", read->getMessage().c_str());
    EXPECT_TRUE(read->getFlag());  // the flag does not travel

    auto again = newOutput();
    ASSERT_TRUE(*again << static_cast<const IVorErrorInfo*>(read));
    EXPECT_EQ(bytes, bytesOf(*again));
}

TEST(WireErrorTest, CodeOfZeroOrMoreTravelsAsFourBytesAndArrivesAsNull) {
    VorErrorInfo positive(5, "loc", "detail", "name", vor::ArgList{"x"});
    positive.setMessage("dropped");
    VorErrorInfo zero(0, "loc", "", "", vor::ArgList());
    const struct {
        const IVorErrorInfo* error;
        const char* hex;
    } cases[] = {{&positive, "05000000"}, {&zero, "00000000"}, {nullptr, "00000000"}};
    for (const auto& c : cases) {
        auto out = newOutput();
        ASSERT_TRUE(*out << c.error);
        const std::string bytes = bytesOf(*out);
        EXPECT_EQ(c.hex, hexOf(bytes));
        Input in(bytes);
        IVorErrorInfo* read = reinterpret_cast<IVorErrorInfo*>(&positive);  // must be overwritten
        EXPECT_TRUE(*in >> read);
        EXPECT_EQ(nullptr, read);
    }
}

TEST(WireErrorTest, MessageTravelsOnlyWithData) {
    VorErrorInfo error(-7, "l", "d", "n", vor::ArgList());
    error.setMessage("not sent");
    auto out = newOutput();
    ASSERT_TRUE(*out << static_cast<const IVorErrorInfo*>(&error));
    const std::string bytes = bytesOf(*out);
    EXPECT_EQ("f9ffffff" "02000000" "6c00" "0000" "02000000" "6400" "0000" "02000000" "6e00" "0000"
              "00000000" "0000",
              hexOf(bytes));
    Input in(bytes);
    IVorErrorInfo* read = nullptr;
    ASSERT_TRUE(*in >> read);
    std::unique_ptr<IVorErrorInfo> owned(read);
    EXPECT_EQ(nullptr, read->getData());
    EXPECT_EQ(0u, read->getMessage().length());
}

TEST(WireErrorTest, StandaloneBlock) {
    EXPECT_EQ(nullptr, writeErrorBlock(nullptr));
    EXPECT_EQ(nullptr, readErrorBlock(nullptr));
    BlockPtr empty(new ACE_Message_Block(size_t(8)));
    EXPECT_EQ(nullptr, readErrorBlock(empty.get()));

    VorErrorInfo error(static_cast<int32_t>(0x81004e8c), "WireValues.cpp:99", "",
                       "Error - OS failed to allocate requested amount of data.", vor::ArgList{"4096"});
    BlockPtr data(blockOf(std::string("\0\1\2", 3)));
    error.setData(data.get());
    error.setMessage("m");
    BlockPtr block(writeErrorBlock(&error));
    ASSERT_NE(nullptr, block);
    EXPECT_NE(nullptr, dynamic_cast<SyncVorDataBlock*>(block->data_block()));
    EXPECT_EQ(1, block->rd_ptr()[0]);  // little-endian flag first

    // Read at an odd address too: alignment counts from the block's first byte.
    const std::string bytes = bytesOf(block.get());
    BlockPtr shifted(new ACE_Message_Block(bytes.size() + 1));
    shifted->copy("x", 1);
    shifted->copy(bytes.data(), bytes.size());
    shifted->rd_ptr(1);
    for (const ACE_Message_Block* source : {block.get(), shifted.get()}) {
        std::unique_ptr<IVorErrorInfo> read(readErrorBlock(source));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(error.getCode(), read->getCode());
        EXPECT_EQ(error.getLocation(), read->getLocation());
        EXPECT_EQ(error.getName(), read->getName());
        EXPECT_EQ(error.getArguments(), read->getArguments());
        EXPECT_EQ(std::string("\0\1\2", 3), bytesOf(read->getData()));
        EXPECT_STREQ("m", read->getMessage().c_str());
    }
    // A block whose code is not negative holds no error.
    auto out = newOutput();
    out->write_boolean(true);
    out->write_long(3);
    BlockPtr positive(blockOf(bytesOf(*out)));
    EXPECT_EQ(nullptr, readErrorBlock(positive.get()));
}

// A reader over one block sees exactly its readable bytes, wherever they
// start in their data block (at its front, 8 bytes in, or at an odd address,
// which is read from an aligned copy), not the bytes before or behind them;
// and it leaves the data block's reference count alone, as other threads may
// hold and release the same data block meanwhile.
TEST(BlockInputTest, ReadsTheReadableBytesAloneAndBorrowsTheDataBlock) {
    auto out = newOutput();
    out->write_ulong(7);
    out->write_ulong(8);
    const std::string payload = bytesOf(*out);
    for (size_t skipped : {size_t(0), size_t(8), size_t(3)}) {
        BlockPtr block(new ACE_Message_Block(skipped + payload.size() + 16));
        block->copy(std::string(skipped, 'x').data(), skipped);
        block->copy(payload.data(), payload.size());
        std::memset(block->wr_ptr(), 0x5a, 16);  // bytes behind the readable ones
        block->rd_ptr(skipped);
        const int references = block->data_block()->reference_count();
        {
            BlockInput input(*block);
            ASSERT_NE(nullptr, input.stream()) << skipped;
            EXPECT_EQ(references, block->data_block()->reference_count()) << skipped;
            ACE_CDR::ULong first = 0, second = 0, beyond = 0;
            EXPECT_TRUE(input.stream()->read_ulong(first)) << skipped;
            EXPECT_TRUE(input.stream()->read_ulong(second)) << skipped;
            EXPECT_EQ(7u, first) << skipped;
            EXPECT_EQ(8u, second) << skipped;
            EXPECT_FALSE(input.stream()->read_ulong(beyond)) << skipped;
        }
        EXPECT_EQ(references, block->data_block()->reference_count()) << skipped;
        EXPECT_EQ(payload, bytesOf(block.get())) << skipped;
    }
}

// ACE writes in the host's order only, so the sender's big-endian bytes are spelled out.
TEST(WireErrorTest, BigEndianStandaloneBlock) {
    const std::string bytes("\0\0\0\0" "\xff\xff\xff\xfe"                  // flag 0, code -2
                            "\0\0\0\5" "here\0" "\0\0\0" "\0\0\0\1" "\0\0\0\0"  // "here", ""
                            "\0\0\0\4" "big\0" "\0\0\0\1" "\0\0\0\2" "1\0" "\0\0"  // "big", 1 argument
                            "\0\0",                                          // no data
                            48);
    BlockPtr block(blockOf(bytes));
    std::unique_ptr<IVorErrorInfo> read(readErrorBlock(block.get()));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(-2, read->getCode());
    EXPECT_STREQ("here", read->getLocation().c_str());
    EXPECT_STREQ("big", read->getName().c_str());
    EXPECT_EQ(vor::ArgList{"1"}, read->getArguments());
}

TEST(WireValuesTest, DataBlocks) {
    // A chain of 3 and 5 bytes is one length and the 8 bytes in order.
    BlockPtr chain(blockOf("abc"));
    chain->cont(blockOf("defgh"));
    auto out = newOutput();
    ASSERT_TRUE(*out << *chain);
    EXPECT_EQ("08000000" "6162636465666768", hexOf(bytesOf(*out)));

    // Length 0 is the ulong alone and reads back as an empty block, not null.
    BlockPtr none(new ACE_Message_Block(size_t(0)));
    auto zero = newOutput();
    ASSERT_TRUE(*zero << *none);
    EXPECT_EQ("00000000", hexOf(bytesOf(*zero)));
    for (bool synchronised : {false, true}) {
        Input in(bytesOf(*zero));
        ACE_Message_Block* read = nullptr;
        ASSERT_TRUE(synchronised ? readSyncBlock(*in, read) : (*in >> read));
        BlockPtr owned(read);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(0u, read->length());
        // Either block may be duplicated and released on several threads.
        EXPECT_NE(nullptr, read->data_block()->locking_strategy());
    }
    for (bool synchronised : {false, true}) {
        Input in(bytesOf(*out));
        ACE_Message_Block* read = nullptr;
        ASSERT_TRUE(synchronised ? readSyncBlock(*in, read) : (*in >> read));
        BlockPtr owned(read);
        EXPECT_EQ("abcdefgh", bytesOf(read));
        EXPECT_NE(nullptr, read->data_block()->locking_strategy());
    }

    // Read from a received body (a combined block), each block is a part of
    // the body and keeps it; from other bytes, a copy of its own. Either way
    // the stream goes on right after the octets.
    auto two = newOutput();
    ASSERT_TRUE(*two << *chain && *two << *blockOf("ij") && two->write_ulong(77));
    const std::string stream = bytesOf(*two);
    for (bool received : {true, false}) {
        SCOPED_TRACE(received ? "a received body" : "other bytes");
        BlockPtr body(newCombinedMessageBlock(stream.size() + ACE_CDR::MAX_ALIGNMENT));
        ACE_CDR::mb_align(body.get());
        body->copy(stream.data(), stream.size());
        std::vector<char> other(stream.begin(), stream.end());
        ACE_InputCDR otherInput(other.data(), other.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        BlockInput bodyInput(*body);
        ACE_InputCDR& in = received ? *bodyInput.stream() : otherInput;
        ACE_Message_Block* first = nullptr;
        ACE_Message_Block* second = nullptr;
        ACE_CDR::ULong number = 0;
        ASSERT_TRUE(in >> first);
        BlockPtr firstOwned(first);
        ASSERT_TRUE(in >> second);
        BlockPtr secondOwned(second);
        ASSERT_TRUE(in.read_ulong(number));
        EXPECT_EQ(77u, number);
        EXPECT_EQ(received, first->data_block() == body->data_block());
        EXPECT_EQ(received, second->data_block() == body->data_block());
        // The body's holder lets go of it, the other bytes change: the blocks read keep theirs.
        body.reset();
        std::fill(other.begin(), other.end(), 'z');
        EXPECT_EQ("abcdefgh", bytesOf(first));
        EXPECT_EQ("ij", bytesOf(second));
        // Either may be duplicated and released on several threads.
        EXPECT_NE(nullptr, first->data_block()->locking_strategy());
    }

    // A large task's data stays with the private allocator, which counts the
    // bytes large blocks hold; one just below comes from recycled memory.
    for (const size_t length : {VorACE_Allocator::LARGE_BLOCK_THRESHOLD - 1, VorACE_Allocator::LARGE_BLOCK_THRESHOLD}) {
        BlockPtr large(blockOf(std::string(length, 'x')));
        auto bytes = newOutput();
        ASSERT_TRUE(*bytes << *large);
        Input in(bytesOf(*bytes));
        ACE_Message_Block* read = nullptr;
        ASSERT_TRUE(readSyncBlock(*in, read));
        BlockPtr owned(read);
        EXPECT_EQ(length, read->length());
        EXPECT_EQ(std::string(length, 'x'), bytesOf(read));
        EXPECT_NE(nullptr, read->data_block()->locking_strategy());
        EXPECT_EQ(length >= VorACE_Allocator::LARGE_BLOCK_THRESHOLD,
                  dynamic_cast<SyncVorDataBlock*>(read->data_block()) != nullptr);
    }
}

TEST(WireValuesTest, OptionalTextsAndNumbers) {
    auto out = newOutput();
    ACE_CString empty;
    ASSERT_TRUE(writeOptionalText(*out, nullptr));
    ASSERT_TRUE(writeOptionalText(*out, &empty));
    EXPECT_EQ("0100000000" "000000" "0100000000", hexOf(bytesOf(*out)));

    auto values = newOutput();
    ACE_CString text("kept");
    uint32_t number = 0xdeadbeef;
    writeOptionalText(*values, &text);
    *values << &number;
    Input in(bytesOf(*values));
    ACE_CString* readText = nullptr;
    uint32_t* readNumber = nullptr;
    ASSERT_TRUE(readOptionalText(*in, readText));
    ASSERT_TRUE(*in >> readNumber);
    std::unique_ptr<ACE_CString> ownedText(readText);
    std::unique_ptr<uint32_t> ownedNumber(readNumber);
    EXPECT_STREQ("kept", readText->c_str());
    EXPECT_EQ(0xdeadbeefu, *readNumber);

    // A text that cannot be read: a created text is deleted, a given one kept.
    Input cut(std::string("\x09\0\0\0ab", 6));
    ACE_CString* created = nullptr;
    EXPECT_FALSE(readOptionalText(*cut, created));
    EXPECT_EQ(nullptr, created);
    ACE_CString given("old");
    ACE_CString* existing = &given;
    Input cutAgain(std::string("\x09\0\0\0ab", 6));
    EXPECT_FALSE(readOptionalText(*cutAgain, existing));
    EXPECT_EQ(&given, existing);

    EXPECT_STREQ("4294967295", sizeToText(4294967295ul).c_str());
}

TEST(VorActionsInfoTest, NullIsSixteenAlignedZerosAndReadsBackAsZeros) {
    auto out = newOutput();
    out->write_octet(1);
    ASSERT_TRUE(*out << static_cast<const VorActionsInfo*>(nullptr));
    EXPECT_EQ("01000000" + std::string(32, '0'), hexOf(bytesOf(*out)));
    Input in(bytesOf(*out));
    ACE_CDR::Octet flag;
    in->read_octet(flag);
    VorActionsInfo* read = nullptr;
    ASSERT_TRUE(*in >> read);
    std::unique_ptr<VorActionsInfo> owned(read);
    EXPECT_EQ(0, read->getAction());
    EXPECT_EQ(0, read->getResult());
    EXPECT_EQ(0, read->getMethod());
    EXPECT_EQ(0, read->getValue());

    VorActionsInfo decision(SI_BLOCK_HOST, WORKLOAD_FAIL, METHOD_INVOKE, -12);
    auto full = newOutput();
    ASSERT_TRUE(*full << &decision);
    EXPECT_EQ("03000000" "03000000" "05000000" "f4ffffff", hexOf(bytesOf(*full)));
    Input fullIn(bytesOf(*full));
    ASSERT_TRUE(*fullIn >> read);
    std::unique_ptr<VorActionsInfo> ownedFull(read);
    EXPECT_EQ(SI_BLOCK_HOST, read->getAction());
    EXPECT_EQ(WORKLOAD_FAIL, read->getResult());
    EXPECT_EQ(METHOD_INVOKE, read->getMethod());
    EXPECT_EQ(-12, read->getValue());
}

}  // namespace
