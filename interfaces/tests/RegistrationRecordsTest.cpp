// The records of the director link as they travel: string vectors,
// application outputs, task-termination results and lists of data blocks.
#include "interfaces/director/AppOutput.h"
#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/director/TaskTerminateResult.h"
#include "interfaces/marshal/VorMessageBlockVector.h"
#include "interfaces/marshal/VorStringVector.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using interfacetest::bodyBlock;
using interfacetest::hexOf;
using interfacetest::matchesPattern;

template <class Record>
std::string written(const Record& record) {
    ACE_OutputCDR out(size_t(0), ACE_CDR_BYTE_ORDER);
    EXPECT_TRUE(out << record);
    return interfacetest::bytesOf(out.begin());
}

// Reads a record of the given bytes, starting at an aligned offset 0.
template <class Target>
bool readFrom(const std::string& bytes, Target& target) {
    interfacetest::BlockPtr block = bodyBlock(bytes);
    ACE_InputCDR in(block.get());
    return in >> target;
}

std::string word(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string text(const std::string& characters) {
    std::string bytes = word(static_cast<uint32_t>(characters.size() + 1)) + characters;
    bytes.push_back('\0');
    while (bytes.size() % 4) bytes.push_back('\0');
    return bytes;
}

TEST(VorStringVectorTest, AOneCharacterTextAndTheEmptyTextAreSeventeenBytes) {
    VorStringVector texts;
    texts.push_back("a");
    texts.push_back("");
    EXPECT_TRUE(matchesPattern("02000000" "02000000" "6100" "????" "01000000" "00", hexOf(written(texts))))
        << hexOf(written(texts));

    VorStringVector* read = nullptr;
    ASSERT_TRUE(readFrom(written(texts), read));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(2u, read->size());
    EXPECT_STREQ("a", (*read)[0].c_str());
    EXPECT_STREQ("", (*read)[1].c_str());
    deleteStringVector(read);
    deleteStringVector(nullptr);
}

TEST(VorStringVectorTest, AnEmptyVectorIsTheCountZeroAndArrivesAsNull) {
    EXPECT_EQ("00000000", hexOf(written(VorStringVector())));
    VorStringVector* read = nullptr;
    EXPECT_TRUE(readFrom(word(0), read));
    EXPECT_EQ(nullptr, read);
}

TEST(VorStringVectorTest, DuplicatesKeepTheirPlaceAndACutVectorArrivesAsNull) {
    VorStringVector texts;
    for (const char* t : {"x", "y", "x"}) texts.push_back(t);
    VorStringVector* read = nullptr;
    ASSERT_TRUE(readFrom(written(texts), read));
    EXPECT_EQ(texts, *read);
    deleteStringVector(read);

    // A count of 3 followed by only two texts.
    read = nullptr;
    EXPECT_FALSE(readFrom(word(3) + text("x") + text("y"), read));
    EXPECT_EQ(nullptr, read);
    // A count far beyond the bytes there allocates nothing.
    EXPECT_FALSE(readFrom(word(0x40000000) + text("x"), read));
    EXPECT_EQ(nullptr, read);
}

TEST(AppOutputTest, WithoutPairsItIsFortyFourBytes) {
    AppOutput output;
    for (int i = 0; i < AppOutput::COUNTER_COUNT; ++i) output.counters[i] = 0x11 * (i + 1);
    output.values[0] = -2;
    output.values[1] = 3;
    EXPECT_EQ("11000000" "22000000" "33000000" "44000000" "55000000" "66000000" "77000000" "88000000"
              "feffffff" "03000000" "00000000",
              hexOf(written(output)));
}

TEST(AppOutputTest, PairsTravelInTheReportersOrder) {
    AppOutput output;
    output.counters[7] = 9;
    output.values[0] = -5;
    output.pairs.push_back({"b", "2"});
    output.pairs.push_back({"a", ""});
    AppOutput* read = nullptr;
    ASSERT_TRUE(readFrom(written(output), read));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(9u, read->counters[7]);
    EXPECT_EQ(-5, read->values[0]);
    ASSERT_EQ(2u, read->pairs.size());
    EXPECT_STREQ("b", read->pairs[0].name.c_str());
    EXPECT_STREQ("2", read->pairs[0].value.c_str());
    EXPECT_STREQ("a", read->pairs[1].name.c_str());
    EXPECT_STREQ("", read->pairs[1].value.c_str());
    delete read;
}

// The last error's text comes after the pairs, only when there is one: a
// record without it is the older form, and either form reads on either side.
// (Texts of three characters end on a word: the stream ends right after them.)
TEST(AppOutputTest, TheLastErrorTextFollowsThePairsOnlyWhenThereIsOne) {
    const std::string numbers(40, '\0');
    AppOutput output;
    output.pairs.push_back({"abc", "pid"});
    output.lastErrorText = "why";
    EXPECT_EQ(hexOf(numbers + word(1) + text("abc") + text("pid") + text("why")), hexOf(written(output)));
    struct Case {
        const char* name;
        std::string bytes;
        const char* lastErrorText;
        size_t pairs;
    };
    const Case cases[] = {
        {"pairs and a text", numbers + word(1) + text("h") + text("pid") + text("why"), "why", 1},
        {"a text without pairs", numbers + word(0) + text("why"), "why", 0},
        {"the older form", numbers + word(1) + text("h") + text("pid"), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOutput* read = nullptr;
        EXPECT_TRUE(readFrom(c.bytes, read));
        ASSERT_NE(nullptr, read);
        EXPECT_STREQ(c.lastErrorText, read->lastErrorText.c_str());
        EXPECT_EQ(c.pairs, read->pairs.size());
        delete read;
    }
    // A cut text fails the read, keeping the pairs.
    AppOutput* read = nullptr;
    EXPECT_FALSE(readFrom(numbers + word(1) + text("h") + text("pid") + word(9) + "ab", read));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(1u, read->pairs.size());
    delete read;
}

TEST(AppOutputTest, ANegativePairCountReadsNoPairAndACutPairKeepsWhatWasRead) {
    const std::string numbers(40, '\0');
    AppOutput* read = nullptr;
    EXPECT_TRUE(readFrom(numbers + word(0xffffffff), read));
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->pairs.empty());
    delete read;

    read = nullptr;
    EXPECT_FALSE(readFrom(numbers + word(2) + text("n") + text("v") + text("m"), read));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(1u, read->pairs.size());
    EXPECT_STREQ("v", read->pairs[0].value.c_str());
    delete read;

    // Cut inside the counters: the record is there, with the counters read.
    read = nullptr;
    EXPECT_FALSE(readFrom(word(4) + word(5), read));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(5u, read->counters[1]);
    delete read;
}

TaskTerminateResultVector* results(std::initializer_list<TaskTerminateResult> elements) {
    TaskTerminateResultVector* vector = new TaskTerminateResultVector();
    for (const TaskTerminateResult& e : elements) vector->push_back(new TaskTerminateResult(e));
    return vector;
}

TEST(TaskTerminateResultTest, ElementsTravelAsIdResultAndMessage) {
    TaskTerminateResultVector* sent = results({{7, -3, "gone"}, {8, 0, ""}});
    EXPECT_TRUE(matchesPattern("02000000" "07000000" "fdffffff" "05000000" "676f6e6500" "??????" "08000000" "00000000"
                        "01000000" "00",
                        hexOf(written(*sent))));
    TaskTerminateResultVector* read = nullptr;
    ASSERT_TRUE(readFrom(written(*sent), read));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2u, read->size());
    EXPECT_EQ(7u, (*read)[0]->taskId);
    EXPECT_EQ(-3, (*read)[0]->result);
    EXPECT_STREQ("gone", (*read)[0]->message.c_str());
    EXPECT_EQ(8u, (*read)[1]->taskId);
    deleteTaskTerminateResults(read);
    deleteTaskTerminateResults(sent);
    deleteTaskTerminateResults(nullptr);
}

TEST(TaskTerminateResultTest, NoElementsArriveAsNullAndACutSecondElementFreesTheVector) {
    TaskTerminateResultVector* read = nullptr;
    EXPECT_TRUE(readFrom(word(0), read));
    EXPECT_EQ(nullptr, read);

    TaskTerminateResultVector* sent = results({{1, 0, "first"}, {2, 0, "second"}});
    const std::string bytes = written(*sent);
    EXPECT_FALSE(readFrom(bytes.substr(0, bytes.size() - 3), read));
    EXPECT_EQ(nullptr, read);
    deleteTaskTerminateResults(sent);
}

// How many holders share the block's data.
int references(const ACE_Message_Block* block) { return block->reference_count(); }

TEST(VorMessageBlockVectorTest, OneEmptyBlockIsTheCountOneAndTheLengthZero) {
    VorMessageBlockVector sent;
    sent.push_back(new ACE_Message_Block(size_t(0)));
    EXPECT_EQ("01000000" "00000000", hexOf(written(sent)));
    VorMessageBlockVector read;
    ASSERT_TRUE(readFrom(written(sent), read));
    ASSERT_EQ(1u, read.size());
    ASSERT_NE(nullptr, read[0]);
    EXPECT_EQ(0u, read[0]->length());
}

TEST(VorMessageBlockVectorTest, ACutBlockIsDroppedAndTheBlocksBeforeItStay) {
    const std::string bytes = word(3) + word(2) + "ab" + std::string(2, '\0') + word(5) + "xy";
    VorMessageBlockVector read;
    EXPECT_FALSE(readFrom(bytes, read));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("ab", interfacetest::bytesOf(read[0]));
}

TEST(VorMessageBlockVectorTest, TheHolderReleasesEveryBlockOnceAndMovesWithoutCopying) {
    ACE_Message_Block* kept = new ACE_Message_Block(size_t(4));
    {
        VorMessageBlockVector holder;
        holder.push_back(kept->duplicate());
        EXPECT_EQ(2, references(kept));
        VorMessageBlockVector moved(std::move(holder));
        EXPECT_TRUE(holder.empty());
        VorMessageBlockVector assigned;
        assigned.push_back(new ACE_Message_Block(size_t(1)));
        assigned = std::move(moved);
        EXPECT_EQ(2, references(kept));
    }
    EXPECT_EQ(1, references(kept));
    kept->release();
}

}  // namespace
