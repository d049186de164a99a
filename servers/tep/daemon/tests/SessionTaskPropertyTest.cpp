/*
 * Checks the two records a broker works with: the session's common data with its numbered updates,
 * and the task with its request, output, timing and error. Helpers build message blocks from text
 * and read them back. Blocks and requests are handed over to the records, which release them; a
 * test that wants to see the release keeps a duplicate and looks at the reference count.
 */
#include "testing/LogCollector.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "base/VorErrorInfo.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "servers/tep/daemon/settings/TaskProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tep;
using testing_util::LogCollector;

namespace {

// A block holding the text (copied into memory the block owns).
ACE_Message_Block* blockOf(const std::string& text) {
    // One byte more than the text, so an empty text still gets a buffer. The copy advances the
    // write pointer by the text size only, so length() does not include the extra byte.
    ACE_Message_Block* block = new ACE_Message_Block(text.size() + 1);
    block->copy(text.data(), text.size());
    return block;
}

std::string textOf(const ACE_Message_Block* block) {
    return block ? std::string(block->rd_ptr(), block->length()) : "<none>";
}

TEST(SessionPropertyTest, UpdatesAreAcceptedOnlyInSequence) {
    LogCollector log("tep.backend.SessionProperty");
    SessionProperty session(17);
    session.setCommonData(blockOf("common"));
    // After 1 and 2 the session expects 3, so the second 2 and the 4 are both ignored and the
    // final 3 is accepted: three updates kept, two mismatches logged.
    for (uint32_t n : {1u, 2u, 2u, 4u, 3u})
        session.updateCommonData(blockOf("update " + std::to_string(n)), n);
    EXPECT_EQ(3u, session.getUpdateCount());
    EXPECT_EQ(3u, session.getLastReceivedUpdate());
    EXPECT_EQ("update 1", textOf(session.getCommonDataUpdate(1)));
    EXPECT_EQ("update 2", textOf(session.getCommonDataUpdate(2)));
    EXPECT_EQ("update 3", textOf(session.getCommonDataUpdate(3)));
    // Updates are numbered from 1, so 0 and count + 1 are the nearest numbers outside the range;
    // both give null.
    EXPECT_EQ(nullptr, session.getCommonDataUpdate(0));
    EXPECT_EQ(nullptr, session.getCommonDataUpdate(session.getUpdateCount() + 1));
    std::vector<std::string> mismatches;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("Sequence number mismatch") != std::string::npos) mismatches.push_back(line);
    // Must stop the test on a wrong count, since both entries are indexed below.
    ASSERT_EQ(2u, mismatches.size());
    EXPECT_NE(std::string::npos,
              mismatches[0].find("Sequence number mismatch error, expecting: 3, received: 2. Ignoring update."));
    EXPECT_NE(std::string::npos,
              mismatches[1].find("Sequence number mismatch error, expecting: 3, received: 4. Ignoring update."));
    EXPECT_EQ("common", textOf(session.getCommonData()));
}

TEST(SessionPropertyTest, ClearStartsTheNumberingAgain) {
    SessionProperty session(1);
    session.setCommonData(blockOf("common"));
    for (uint32_t n : {1u, 2u, 3u})
        session.updateCommonData(blockOf("u"), n);
    session.clear();
    EXPECT_EQ(0u, session.getUpdateCount());
    EXPECT_EQ(0u, session.getLastReceivedUpdate());
    EXPECT_EQ(nullptr, session.getCommonData());
    EXPECT_EQ(nullptr, session.getCommonDataUpdate(1));
    // Number 1 is accepted only because clear() also reset the expected number; without that the
    // session would wait for 4.
    session.updateCommonData(blockOf("again"), 1);
    EXPECT_EQ(1u, session.getUpdateCount());
    EXPECT_EQ("again", textOf(session.getCommonDataUpdate(1)));
    session.setSessionId(5);
    EXPECT_EQ(5, session.getSessionId());
}

TaskInput* requestOf(uint32_t taskId, const std::string& input) {
    TaskInput* request = new TaskInput();
    request->taskId = taskId;
    request->data = blockOf(input);
    return request;
}

TEST(TaskPropertyTest, ResultStartsEmptyWithTheTaskIdAndTheRequestIsReleasedOnce) {
    TaskProperty task(9, requestOf(42, "input"));
    EXPECT_EQ(9, task.getSessionId());
    EXPECT_EQ(42u, task.getTaskId());
    EXPECT_EQ(42u, task.getResult().taskId);
    EXPECT_EQ("input", textOf(task.getInput()));
    ASSERT_NE(nullptr, task.getResult().data);
    EXPECT_EQ(0u, task.getResult().data->length());
    EXPECT_EQ(nullptr, task.getResult().error);
    task.releaseRequest();
    EXPECT_EQ(nullptr, task.getInput());
    // The second release finds no request and must do nothing, not free it again.
    task.releaseRequest();
    task.setTiming("1.5");
    EXPECT_EQ("1.5", std::string(task.getTiming().c_str()));
}

// A broker runs every task on one record: the next task finds nothing of
// the last one, whose request, output and error are gone with it.
TEST(TaskPropertyTest, AStartedTaskKeepsNothingOfTheLastOne) {
    TaskProperty task;
    EXPECT_EQ(nullptr, task.getInput());
    ACE_Message_Block* input = blockOf("first input");
    // A duplicate shares the data and raises its reference count to 2, so the count shows later
    // whether the record let go of its own block.
    ACE_Message_Block* held = input->duplicate();
    TaskInput* first = new TaskInput();
    first->taskId = 42;
    first->data = input;
    task.start(9, first);
    EXPECT_EQ(42u, task.getTaskId());
    EXPECT_EQ(9, task.getSessionId());
    ACE_Message_Block* output = blockOf("first output");
    ACE_Message_Block* outputHeld = output->duplicate();
    task.setOutput(output);
    task.setTiming("1 2 3");
    task.getResult().error = new VorErrorInfo(-5, "x:1", "", "", {});

    // Started without releaseRequest() in between: start() itself has to drop the old request,
    // output, timing and error.
    task.start(4, requestOf(43, "second"));
    // Only the test's duplicate is left; a 2 would mean the record still holds the first input.
    EXPECT_EQ(1, held->reference_count());
    EXPECT_EQ(1, outputHeld->reference_count());
    EXPECT_EQ(4, task.getSessionId());
    EXPECT_EQ(43u, task.getTaskId());
    EXPECT_EQ(43u, task.getResult().taskId);
    EXPECT_EQ("second", textOf(task.getInput()));
    EXPECT_EQ(0u, task.getTiming().length());
    EXPECT_STREQ("", task.getTiming().c_str());
    EXPECT_EQ(nullptr, task.getResult().error);
    // The total length includes continuation blocks, so output left behind in the chain would show
    // as well.
    EXPECT_EQ(0u, task.getResult().data->total_length());
    task.setTiming("4 5 6");
    EXPECT_STREQ("4 5 6", task.getTiming().c_str());

    // A null request is allowed and leaves no input and task id 0.
    task.start(0, nullptr);
    EXPECT_EQ(nullptr, task.getInput());
    EXPECT_EQ(0u, task.getTaskId());
    // The test owns its duplicates and gives them up last, after the counts were read.
    held->release();
    outputHeld->release();
}

TEST(TaskPropertyTest, OutputTakesTheDataOverWithoutCopying) {
    TaskProperty task(1, requestOf(1, "in"));
    ACE_Message_Block* reply = blockOf("xxresult");
    // Skips "xx", so the block starts at "result". The pointer is taken after this, which lets the
    // comparison below also prove that the read position is kept.
    reply->rd_ptr(2);
    const char* data = reply->rd_ptr();
    reply->cont(blockOf(" and more"));
    task.setOutput(reply);
    const ACE_Message_Block* output = task.getResult().data;
    // The same address means the bytes were taken over; equal text alone would also pass for a
    // copy.
    EXPECT_EQ(data, output->rd_ptr());
    EXPECT_EQ("result", textOf(output));
    EXPECT_EQ(" and more", textOf(output->cont()));
    // 6 + 9 = 15 bytes over both blocks of the chain.
    EXPECT_EQ(std::string("result").size() + std::string(" and more").size(), output->total_length());

    TaskProperty empty(1, requestOf(2, "in"));
    // An empty block and a null output both leave a result block that exists and has length 0, so
    // readers can dereference it.
    empty.setOutput(new SyncVorMessageBlock());
    EXPECT_EQ(0u, empty.getResult().data->total_length());
    empty.setOutput(nullptr);
    EXPECT_EQ(0u, empty.getResult().data->total_length());
}

}  // namespace
