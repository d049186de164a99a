// What a task costs while it waits in a queue: no details until it runs or
// carries texts, times kept exactly in their packed form, and the slots the
// task objects live in.
#include "testing/ProcessMemory.h"
#include "servers/ork/tests/TaskDoubles.h"

#include "base/KeloI18n.h"
#include "servers/ork/sessions/SlotPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace tasktest;

class TaskMemoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    Ref<FakeSession> session{new FakeSession(5, false)};
    StoreLookup stores;
};

// Everything a queued task goes through, up to being cancelled by a closing
// session, leaves it without details; what it then reports is the defaults.
TEST_F(TaskMemoryTest, AQueuedTaskMakesNoDetails) {
    Ref<Task> task = submitTask(session.get(), 1, "input", 2);
    EXPECT_EQ(0, task->onPage(&stores));
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));
    task->setPagingMode(1);
    task->setPagingMode(2);
    task->setSdkContext("");
    task->setLastFailureReason("");
    task->addRunHost("");
    task->resetForRerun();
    EXPECT_FALSE(task->isJournaled());
    EXPECT_FALSE(task->isPaged() && task->getOutputPageId() != -1);
    task->setState(TaskCanceled);
    task->setEndTime(ACE_Time_Value(1700000000, 250000));
    EXPECT_FALSE(TaskTestAccess::hasDetails(*task));

    EXPECT_EQ(0u, task->getRerunCount());
    EXPECT_EQ(ACE_Time_Value::zero, task->getStartTime());
    EXPECT_EQ(ACE_Time_Value(1700000000, 250000), task->getEndTime());
    EXPECT_EQ(nullptr, task->getOutput());
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(-1, records[0].siPid);
    EXPECT_EQ(-1, records[0].outputMsgSize);
    EXPECT_EQ(0, records[0].rerunCount);
    EXPECT_STREQ("", records[0].runHost.c_str());
    EXPECT_STREQ("Canceled", records[0].state.c_str());
}

// A run, a tag or a text makes the details, and each value reads back.
TEST_F(TaskMemoryTest, WhatARunSetsIsKept) {
    Ref<Task> tagged = submitTask(session.get(), 1, "input", 0, {{"taskTag", "t"}});
    EXPECT_TRUE(TaskTestAccess::hasDetails(*tagged));
    EXPECT_STREQ("t", tagged->getTaskTag().c_str());

    Ref<Task> task = submitTask(session.get(), 2, "input");
    task->setState(TaskRunning);
    task->setStartTime(ACE_Time_Value(1700000000, 1));
    task->setSiPid(4242);
    task->addRunHost("hostA");
    task->incrementRerunCount();
    task->setLastFailureReason("gone");
    task->setComment("killed");
    task->setOutput(blockOf("out"));
    task->setState(TaskDone);
    EXPECT_TRUE(TaskTestAccess::hasDetails(*task));
    EXPECT_EQ(ACE_Time_Value(1700000000, 1), task->getStartTime());
    EXPECT_EQ(4242, TaskTestAccess::siPid(*task));
    EXPECT_EQ("hostA", TaskTestAccess::runHosts(*task));
    EXPECT_EQ(1u, task->getRerunCount());
    EXPECT_STREQ("gone", task->getLastFailureReason().c_str());
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("killed", records[0].comment.c_str());
    EXPECT_EQ(3, records[0].outputMsgSize);

    task->resetForRerun();
    EXPECT_EQ(ACE_Time_Value::zero, task->getStartTime());
    EXPECT_EQ(ACE_Time_Value::zero, task->getEndTime());
    EXPECT_EQ(-1, TaskTestAccess::siPid(*task));
}

// The submit and end times are kept in microseconds: every time, negative
// ones and the edges of a second among them, reads back as it was set.
TEST_F(TaskMemoryTest, TimesReadBackExactly) {
    const ACE_Time_Value times[] = {ACE_Time_Value::zero,      ACE_Time_Value(0, 999999),
                                    ACE_Time_Value(1, 0),      ACE_Time_Value(2147483647, 999999),
                                    ACE_Time_Value(-1, -1),    ACE_Time_Value(-5, -300000),
                                    ACE_Time_Value(0, -999999), ACE_Time_Value(4102444800LL, 123456)};
    Ref<Task> task = submitTask(session.get(), 1, "input");
    for (const ACE_Time_Value& time : times) {
        SCOPED_TRACE(std::to_string(time.sec()) + " s " + std::to_string(time.usec()) + " us");
        task->setEndTime(time);
        EXPECT_EQ(time, task->getEndTime());
        TaskTestAccess::setSubmitTime(*task, time);
        EXPECT_EQ(time, task->getSubmitTime());
    }
}

// Slots are handed out once each, freed slots are used again, a block whose
// slots are all free goes back but for the last one, and any other size
// goes to the heap.
TEST(SlotPoolTest, SlotsAreReusedAndEmptyBlocksGoBack) {
    constexpr size_t SLOT = 168;
    SlotPool pool(SLOT);
    std::vector<void*> slots;
    // Enough for several 64 KiB blocks.
    for (int i = 0; i < 2000; ++i) slots.push_back(pool.allocate(SLOT));
    EXPECT_EQ(slots.size(), std::set<void*>(slots.begin(), slots.end()).size()) << "no slot is handed out twice";
    for (void* slot : slots) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(slot) % alignof(std::max_align_t));
    EXPECT_GE(pool.blocksHeld(), 5u);
    // Every byte of every slot can be written: a slot that overlapped its
    // neighbour or its block's header would show here.
    for (size_t i = 0; i < slots.size(); ++i) std::memset(slots[i], int(i & 0xff), SLOT);
    for (size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(int(i & 0xff), static_cast<unsigned char*>(slots[i])[SLOT - 1]) << "slot " << i;

    void* freed = slots[1000];
    pool.release(freed, SLOT);
    slots[1000] = pool.allocate(SLOT);
    EXPECT_EQ(freed, slots[1000]) << "the free slot of a block is used before a new block is made";

    for (void* slot : slots) pool.release(slot, SLOT);
    EXPECT_EQ(1u, pool.blocksHeld());

    void* other = pool.allocate(SLOT + 8);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(1u, pool.blocksHeld());
    pool.release(other, SLOT + 8);
}

// The slots are no part of the heap: what stays for hours never pins the
// heap's pages between inputs that come and go, so those pages can go back
// to the system once the inputs are freed.
TEST(SlotPoolTest, SlotsTakeNothingFromTheHeap) {
    constexpr size_t SLOT = 160;
    SlotPool pool(SLOT);
    std::vector<void*> slots;
    slots.reserve(10000);
    const size_t before = testing_util::heapBytesInUse();
    for (int i = 0; i < 10000; ++i) slots.push_back(pool.allocate(SLOT));
    // 1.6 MB of slots; a little slack for whatever else the process does meanwhile.
    EXPECT_LT(testing_util::heapBytesInUse(), before + 64 * 1024);
    for (void* slot : slots) pool.release(slot, SLOT);
}

// Tasks made and dropped in numbers give their blocks back.
TEST(SlotPoolTest, TasksLiveInSlots) {
    SlotPool& pool = TaskTestAccess::slots();
    const size_t heldBefore = pool.blocksHeld();
    {
        Ref<FakeSession> session(new FakeSession(5, false));
        std::vector<Ref<Task>> tasks;
        for (VorTaskId id = 1; id <= 3000; ++id) tasks.push_back(submitTask(session.get(), id, "x"));
        EXPECT_GT(pool.blocksHeld(), heldBefore);
        for (VorTaskId id = 1; id <= 3000; ++id) EXPECT_EQ(id, tasks[id - 1]->getId());
    }
    EXPECT_LE(pool.blocksHeld(), heldBefore + 1);
}

}  // namespace
