#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"

namespace {

TEST_F(SessionFixture, TheResultHolderReadsItsTimesAndLeavesTheOutputToItsTaker) {
    Ref<SSN> session = create();
    Ref<ITask> task = sessiontest::makeTask(session.get(), 1);
    const struct {
        const char* timing;
        int32_t start;
        int32_t end;
    } cases[] = {
        {"100 250 3000", 100, 250}, {"100 250", 100, 0}, {"100", 0, 0}, {"", 0, 0}, {"x7 -3 9", 0, -3},
        // An empty token reads 0 (the next one is not taken for it); a
        // token too long for a number is clamped as any text is.
        {"100  250 3", 100, 0}, {"\t 250 3", 0, 250},
        {"999999999999999999999999999999999999999999 -99999999999999999999999999999999999999999 1", INT32_MAX,
         INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timing);
        TaskOutputItem* record = new TaskOutputItem();
        record->runtime = c.timing;
        record->data = new ACE_Message_Block(4);
        ACE_Message_Block* block = record->data;
        {
            Output output(task, record);
            EXPECT_EQ(c.start, output.getStartTime());
            EXPECT_EQ(c.end, output.getEndTime());
            EXPECT_EQ(block, output.getOutputMessage());
            EXPECT_EQ(task.get(), output.getTask().get());
        }
        // Still the taker's after the holder is gone.
        EXPECT_EQ(4u, block->size());
        block->release();
    }
    Output none(task, nullptr);
    EXPECT_EQ(nullptr, none.getOutputMessage());
    EXPECT_EQ(0, none.getStartTime());
    EXPECT_EQ(0, none.getEndTime());
}

TEST_F(SessionFixture, TheResultHolderRefusesAMissingTask) {
    testing_util::LogCollector root(log4cxx::Logger::getRootLogger());
    TaskOutputItem record;
    RaisedError raised = raisedBy([&] { Output output(Ref<ITask>(), &record); });
    EXPECT_EQ(code(0x89007d17), raised.code);
    EXPECT_TRUE(root.contains("ERROR", "VOR_ASSERT: <task != 0> failed File: OrkOutput Line: "));
}

}  // namespace
