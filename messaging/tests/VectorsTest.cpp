#include "messaging/wire/VorTypes.h"

#include "messaging/tests/CdrTestUtil.h"
#include "base/KeloI18n.h"
#include "common/memory/VorACE_Allocator.h"
#include "common/memory/VorPrivate_Allocator.h"

#include <gtest/gtest.h>
#include "testing/LogCollector.h"
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using cdr_test::blockOf;
using cdr_test::bytesOf;
using cdr_test::hexOf;
using cdr_test::Input;
using cdr_test::newOutput;

std::string textOf(const ACE_Message_Block* block) {
    return block ? std::string(block->rd_ptr(), block->length()) : std::string("<null>");
}

template <class T>
std::string encoded(const T* value) {
    auto out = newOutput();
    EXPECT_TRUE(*out << value);
    return bytesOf(*out);
}

TEST(VectorsTest, EmptyTaskVectorsArriveAsNullButOtherListsAsEmpty) {
    TaskInputVector noInputs;
    TaskOutputVector noOutputs;
    EXPECT_EQ("00000000", hexOf(encoded(&noInputs)));
    EXPECT_EQ("00000000", hexOf(encoded(&noOutputs)));
    {
        Input in(encoded(&noInputs));
        TaskInputVector* read = nullptr;
        EXPECT_TRUE(*in >> read);
        EXPECT_EQ(nullptr, read);
    }
    {
        Input in(encoded(&noOutputs));
        TaskOutputVector* read = nullptr;
        EXPECT_TRUE(*in >> read);
        EXPECT_EQ(nullptr, read);
    }
    TextList noTexts;
    Input in(encoded(&noTexts));
    TextList* texts = nullptr;
    ASSERT_TRUE(*in >> texts);
    ASSERT_NE(nullptr, texts);
    EXPECT_TRUE(texts->empty());
    deleteTextList(texts);

    const std::string zero("\0\0\0\0", 4);
    AllocResultVector* results = nullptr;
    TextPairVector* pairs = nullptr;
    TaskIdList* ids = nullptr;
    Input a(zero), b(zero), c(zero);
    ASSERT_TRUE(*a >> results);
    ASSERT_TRUE(*b >> pairs);
    ASSERT_TRUE(*c >> ids);
    EXPECT_TRUE(results && results->empty() && pairs && pairs->empty() && ids && ids->empty());
    deleteAllocResults(results);
    deleteTextPairs(pairs);
    delete ids;
}

TEST(VectorsTest, TaskInputsRoundTripIntoSynchronisedBlocks) {
    TaskInputVector inputs;
    for (uint32_t id : {7u, 8u}) {
        TaskInput* input = new TaskInput();
        input->taskId = id;
        input->data = blockOf("in" + std::to_string(id));
        inputs.push_back(input);
    }
    const std::string bytes = encoded(&inputs);
    EXPECT_EQ("02000000" "07000000" "03000000" "696e37" "00" "08000000" "03000000" "696e38", hexOf(bytes));
    for (TaskInput* input : inputs) delete input;

    Input in(bytes);
    TaskInputVector* read = nullptr;
    ASSERT_TRUE(*in >> read);
    ASSERT_EQ(2u, read->size());
    EXPECT_EQ(8u, (*read)[1]->taskId);
    EXPECT_EQ("in8", textOf((*read)[1]->data));
    EXPECT_NE(nullptr, (*read)[0]->data->data_block()->locking_strategy());
    deleteTaskInputs(read);
}

TEST(VectorsTest, TaskOutputsRoundTripWithTheirErrors) {
    TaskOutputVector outputs;
    TaskOutputItem* failed = new TaskOutputItem();
    failed->taskId = 3;
    failed->runtime = "12ms";
    failed->data = blockOf("partial");
    failed->error = new VorErrorInfo(-9, "x.cpp:1", "", "task failed", vor::ArgList{"3"});
    TaskOutputItem* succeeded = new TaskOutputItem();
    succeeded->taskId = 4;
    outputs.push_back(failed);
    outputs.push_back(succeeded);
    const std::string bytes = encoded(&outputs);
    for (TaskOutputItem* output : outputs) delete output;

    Input in(bytes);
    TaskOutputVector* read = nullptr;
    ASSERT_TRUE(*in >> read);
    ASSERT_EQ(2u, read->size());
    const TaskOutputItem& first = *(*read)[0];
    EXPECT_EQ(3u, first.taskId);
    EXPECT_STREQ("12ms", first.runtime.c_str());
    EXPECT_EQ("partial", textOf(first.data));
    ASSERT_NE(nullptr, first.error);
    EXPECT_STREQ("task failed", first.error->getName().c_str());
    EXPECT_EQ(nullptr, (*read)[1]->error);
    EXPECT_EQ(0u, (*read)[1]->data->length());
    deleteTaskOutputItems(read);
}

// The task records, their vectors and a failure decision come from recycled
// blocks and add no byte to their layouts.
static_assert(sizeof(TaskInputVector) == sizeof(std::vector<TaskInput*>), "a vector's layout");
static_assert(sizeof(TaskOutputVector) == sizeof(std::vector<TaskOutputItem*>), "a vector's layout");
struct PlainTaskInput {
    uint32_t taskId;
    ACE_Message_Block* data;
};
struct PlainTaskOutputItem {
    uint32_t taskId;
    ACE_Message_Block* data;
    ACE_CString runtime;
    IVorErrorInfo* error;
};
static_assert(sizeof(TaskInput) == sizeof(PlainTaskInput), "a record's layout");
static_assert(sizeof(TaskOutputItem) == sizeof(PlainTaskOutputItem), "a record's layout");
static_assert(sizeof(VorActionsInfo) == sizeof(void*) + 4 * sizeof(int32_t), "the decision's layout");

// Read on one thread and freed on another, as a message's records go: the
// blocks come back to the reader carrying their last user's bytes, and every
// record read from them is still the one that was written.
TEST(VectorsTest, TaskRecordsFreedOnAnotherThreadReadBackWhole) {
    TaskInputVector inputs;
    TaskOutputVector outputs;
    for (uint32_t id : {5u, 6u, 7u}) {
        TaskInput* input = new TaskInput();
        input->taskId = id;
        input->data = blockOf("in" + std::to_string(id));
        inputs.push_back(input);
        TaskOutputItem* output = new TaskOutputItem();
        output->taskId = id;
        output->runtime = "1ms";
        if (id == 6) output->error = new VorErrorInfo(-9, "x.cpp:1", "", "task failed", vor::ArgList{"6"});
        outputs.push_back(output);
    }
    const std::string inputBytes = encoded(&inputs);
    const std::string outputBytes = encoded(&outputs);
    for (TaskInput* input : inputs) delete input;
    for (TaskOutputItem* output : outputs) delete output;
    const VorActionsInfo decision(SI_RESTART_SERVICE, WORKLOAD_RETRY, METHOD_INVOKE, -3);
    const std::string decisionBytes = encoded(&decision);

    for (int round = 0; round < 200; ++round) {
        Input inputIn(inputBytes), outputIn(outputBytes), decisionIn(decisionBytes);
        TaskInputVector* readInputs = nullptr;
        TaskOutputVector* readOutputs = nullptr;
        VorActionsInfo* readDecision = nullptr;
        ASSERT_TRUE(*inputIn >> readInputs);
        ASSERT_TRUE(*outputIn >> readOutputs);
        ASSERT_TRUE(*decisionIn >> readDecision);
        ASSERT_EQ(3u, readInputs->size());
        ASSERT_EQ(3u, readOutputs->size());
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(5 + i, (*readInputs)[i]->taskId);
            EXPECT_EQ("in" + std::to_string(5 + i), textOf((*readInputs)[i]->data));
            EXPECT_EQ(5 + i, (*readOutputs)[i]->taskId);
            EXPECT_STREQ("1ms", (*readOutputs)[i]->runtime.c_str());
            EXPECT_EQ(i == 1, (*readOutputs)[i]->error != nullptr) << round;
        }
        EXPECT_EQ(-3, readDecision->getValue());
        EXPECT_EQ(METHOD_INVOKE, readDecision->getMethod());
        std::thread([&] {
            deleteTaskInputs(readInputs);
            deleteTaskOutputItems(readOutputs);
            delete readDecision;
        }).join();
    }
}

TEST(VectorsTest, AllocResultsPairsTextsIdsAndTriples) {
    AllocResultVector results;
    AllocResult* result = new AllocResult();
    result->serviceName = new ACE_CString("svc");
    result->error = new VorErrorInfo(-1, "a", "b", "c", vor::ArgList());
    results.push_back(result);
    TextPairVector pairs;
    pairs.push_back(new TextPair{"k", "v"});
    TextList texts;
    texts.push_back(new ACE_CString("one"));
    texts.push_back(new ACE_CString(""));
    TaskIdList ids;
    ids.assign({1u, 0xffffffffu});
    TextTriple triple{"x", "", "z"};
    EXPECT_EQ("02000000" "01000000" "ffffffff", hexOf(encoded(&ids)));

    auto out = newOutput();
    ASSERT_TRUE(*out << static_cast<const AllocResultVector*>(&results));
    ASSERT_TRUE(*out << static_cast<const TextPairVector*>(&pairs));
    ASSERT_TRUE(*out << static_cast<const TextList*>(&texts));
    ASSERT_TRUE(*out << static_cast<const TaskIdList*>(&ids));
    ASSERT_TRUE(*out << static_cast<const TextTriple*>(&triple));
    std::unique_ptr<TextPairVector, void (*)(TextPairVector*)> copied(copyTextPairs(&pairs), deleteTextPairs);
    for (AllocResult* r : results) delete r;
    for (TextPair* p : pairs) delete p;
    for (ACE_CString* t : texts) delete t;

    Input in(bytesOf(*out));
    AllocResultVector* readResults = nullptr;
    TextPairVector* readPairs = nullptr;
    TextList* readTexts = nullptr;
    TaskIdList* readIds = nullptr;
    TextTriple* readTriple = nullptr;
    ASSERT_TRUE(*in >> readResults);
    ASSERT_TRUE(*in >> readPairs);
    ASSERT_TRUE(*in >> readTexts);
    ASSERT_TRUE(*in >> readIds);
    ASSERT_TRUE(*in >> readTriple);
    EXPECT_EQ(0u, in->length());

    ASSERT_EQ(1u, readResults->size());
    const AllocResult& r = *(*readResults)[0];
    EXPECT_STREQ("svc", r.serviceName->c_str());
    ASSERT_TRUE(r.serviceId && r.info);  // null was written as empty
    EXPECT_EQ(0u, r.serviceId->length());
    ASSERT_NE(nullptr, r.error);
    EXPECT_EQ(-1, r.error->getCode());
    ASSERT_EQ(1u, readPairs->size());
    EXPECT_STREQ("v", (*readPairs)[0]->second.c_str());
    ASSERT_EQ(2u, readTexts->size());
    EXPECT_STREQ("one", (*readTexts)[0]->c_str());
    EXPECT_EQ(ids, *readIds);
    EXPECT_STREQ("z", readTriple->third.c_str());

    ASSERT_NE(nullptr, copied);
    ASSERT_EQ(1u, copied->size());
    EXPECT_STREQ("k", (*copied)[0]->first.c_str());
    EXPECT_EQ(nullptr, copyTextPairs(nullptr));

    deleteAllocResults(readResults);
    deleteTextPairs(readPairs);
    deleteTextList(readTexts);
    delete readIds;
    deleteTextTriple(readTriple);
}

TEST(VectorsTest, PartlyReadOutputsAndTextsStayWithTheCaller) {
    TaskOutputVector outputs;
    for (uint32_t id : {1u, 2u}) {
        TaskOutputItem* output = new TaskOutputItem();
        output->taskId = id;
        output->runtime = "r";
        outputs.push_back(output);
    }
    std::string bytes = encoded(&outputs);
    for (TaskOutputItem* output : outputs) delete output;
    // Cut inside the second element's error code: it stays, with its id.
    Input in(bytes.substr(0, bytes.size() - 2));
    TaskOutputVector* read = nullptr;
    EXPECT_FALSE(*in >> read);
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2u, read->size());
    EXPECT_EQ(2u, (*read)[1]->taskId);
    deleteTaskOutputItems(read);
    // Cut inside the first id: nothing stays.
    Input noId(bytes.substr(0, 6));
    EXPECT_FALSE(*noId >> read);
    EXPECT_EQ(nullptr, read);

    TextList texts;
    texts.push_back(new ACE_CString("first"));
    texts.push_back(new ACE_CString("second"));
    std::string textBytes = encoded(&texts);
    for (ACE_CString* text : texts) delete text;
    Input cut(textBytes.substr(0, textBytes.size() - 2));
    TextList* readTexts = nullptr;
    EXPECT_FALSE(*cut >> readTexts);
    ASSERT_NE(nullptr, readTexts);
    ASSERT_EQ(1u, readTexts->size());
    EXPECT_STREQ("first", (*readTexts)[0]->c_str());
    deleteTextList(readTexts);
}

// A count far beyond the bytes that follow allocates nothing and fails.
TEST(VectorsTest, CountsBeyondTheStreamFailBeforeAllocating) {
    const std::string bytes("\xff\xff\xff\x7f" "\1\0\0\0" "\1\0\0\0", 12);
    auto check = [&bytes](auto* destination) {
        Input in(bytes);
        EXPECT_FALSE(*in >> destination);
        EXPECT_EQ(nullptr, destination);
        EXPECT_FALSE(in->good_bit());
    };
    check(static_cast<TaskInputVector*>(nullptr));
    check(static_cast<TaskOutputVector*>(nullptr));
    check(static_cast<AllocResultVector*>(nullptr));
    check(static_cast<TextPairVector*>(nullptr));
    check(static_cast<TextList*>(nullptr));
    check(static_cast<TaskIdList*>(nullptr));
    check(static_cast<ACE_Message_Block*>(nullptr));
    // The error's argument count sits after its texts.
    auto out = newOutput();
    out->write_long(-1);
    for (int i = 0; i < 3; ++i) out->write_string(ACE_CString("t"));
    out->write_ulong(0x10000000);
    Input in(bytesOf(*out));
    IVorErrorInfo* error = nullptr;
    EXPECT_FALSE(*in >> error);
    EXPECT_EQ(nullptr, error);
}

class RefusingAllocator : public ACE_New_Allocator {
public:
    void* malloc(size_t) override { return nullptr; }
    void* calloc(size_t, char) override { return nullptr; }
    void* calloc(size_t, size_t, char) override { return nullptr; }
};

class SyncBlockFailureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    // The root logger keeps its level: the lines are written at ERROR.
    testing_util::LogCollector log{log4cxx::Logger::getRootLogger(), log4cxx::Logger::getRootLogger()->getLevel()};
};

TEST_F(SyncBlockFailureTest, BlockThatCannotBeAllocatedIsLoggedAsError20108) {
    RefusingAllocator refusing;
    ACE_Allocator* previous = VorPrivate_Allocator::instance(&refusing);
    // A large block, which comes from the private allocator.
    const ACE_CDR::ULong length = VorACE_Allocator::LARGE_BLOCK_THRESHOLD;
    std::string bytes(reinterpret_cast<const char*>(&length), 4);
    bytes += std::string(length, 'd');
    Input in(bytes);
    ACE_Message_Block* block = reinterpret_cast<ACE_Message_Block*>(&refusing);
    errno = 0;
    EXPECT_FALSE(readSyncBlock(*in, block));
    EXPECT_EQ(ENOMEM, errno);
    VorPrivate_Allocator::instance(previous);
    EXPECT_EQ(nullptr, block);
    ASSERT_EQ(1u, log.lines().size());
    const std::string line = log.lines()[0].message;
    EXPECT_EQ(0u, line.find("Code[S20108]: WireValues.cpp:")) << line;
    EXPECT_NE(std::string::npos,
              line.find("  Error - OS failed to allocate requested amount of data. The system could not allocate 524280 bytes."))
        << line;
}

TEST_F(SyncBlockFailureTest, ShortReadIsLogged) {
    Input in(std::string("\x64\0\0\0shortdata", 13));
    ACE_Message_Block* block = nullptr;
    EXPECT_FALSE(readSyncBlock(*in, block));
    EXPECT_EQ(nullptr, block);
    ASSERT_EQ(1u, log.lines().size());
    const std::string line = log.lines()[0].message;
    EXPECT_EQ(0u, line.find("Marshaling input: read error with errno="));
    EXPECT_EQ(" .", line.substr(line.size() - 2));
}

}  // namespace
