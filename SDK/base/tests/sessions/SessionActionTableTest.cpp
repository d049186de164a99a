#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/sessions/SessionActionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The session's pending actions, keyed by a view of each action's own
// context: found by any text equal to it, and only the action's own entry
// taken out.
namespace {

using kelo::IAction;
using kelo::InterfaceSmartPtr;

const std::string TABLE_TEST_CTX_A = "0a1b2c3d-0000-4000-8000-00000000000a";
const std::string TABLE_TEST_CTX_B = "0a1b2c3d-0000-4000-8000-00000000000b";

InterfaceSmartPtr<IAction> tableTestAction(const std::string& context) {
    InterfaceSmartPtr<IAction> action(new kelo_test::QuietAction(nullptr, context));
    action->Release();  // the creator's count: the holder keeps the only one
    return action;
}

TEST(SessionActionTableTest, AnActionIsFoundByAnyCopyOfItsContextUntilItsOwnEntryIsTaken) {
    kelo::SessionActionTable table;
    InterfaceSmartPtr<IAction> a = tableTestAction(TABLE_TEST_CTX_A), b = tableTestAction(TABLE_TEST_CTX_B);
    table.enter(b);
    table.enter(a);
    EXPECT_EQ((std::vector<std::string>{TABLE_TEST_CTX_A, TABLE_TEST_CTX_B}), table.contexts());
    EXPECT_EQ(a.get(), table.find(std::string(TABLE_TEST_CTX_A)).get());
    EXPECT_EQ(b.get(), table.find(std::string(TABLE_TEST_CTX_B)).get());
    EXPECT_FALSE(table.find("0a1b2c3d-0000-4000-8000-00000000000c"));

    EXPECT_EQ(a.get(), table.take(a.get()).get());
    EXPECT_FALSE(table.find(TABLE_TEST_CTX_A));
    EXPECT_FALSE(table.take(a.get())) << "taken once";
    EXPECT_EQ(std::vector<std::string>{TABLE_TEST_CTX_B}, table.contexts());
}

// Also when the entry of an action taken out before waits to be used again.
TEST(SessionActionTableTest, AnOccupiedContextKeepsItsActionAndAnotherActionUnderItTakesNothing) {
    for (const bool afterATakenAction : {false, true}) {
        SCOPED_TRACE(afterATakenAction ? "after a taken action" : "in a new table");
        kelo::SessionActionTable table;
        InterfaceSmartPtr<IAction> first = tableTestAction(TABLE_TEST_CTX_A), second = tableTestAction(TABLE_TEST_CTX_A);
        table.enter(first);
        if (afterATakenAction) {
            InterfaceSmartPtr<IAction> other = tableTestAction(TABLE_TEST_CTX_B);
            table.enter(other);
            EXPECT_EQ(other.get(), table.take(other.get()).get());
        }
        table.enter(second);
        EXPECT_EQ(first.get(), table.find(TABLE_TEST_CTX_A).get());
        EXPECT_FALSE(table.take(second.get()));
        EXPECT_EQ(first.get(), table.find(TABLE_TEST_CTX_A).get()) << "its submitter still waits";
        EXPECT_EQ(std::vector<std::string>{TABLE_TEST_CTX_A}, table.contexts());
        // Once the first has gone the context is free for the second.
        EXPECT_EQ(first.get(), table.take(first.get()).get());
        table.enter(second);
        EXPECT_EQ(second.get(), table.find(TABLE_TEST_CTX_A).get());
    }
}

// The taken entries keep their actions, so their keys still read the contexts.
TEST(SessionActionTableTest, TakingAllEmptiesTheTableAndHandsOverEveryEntry) {
    kelo::SessionActionTable table;
    table.enter(tableTestAction(TABLE_TEST_CTX_A));
    table.enter(tableTestAction(TABLE_TEST_CTX_B));
    kelo::SessionActionMap taken = table.takeAll();
    EXPECT_TRUE(table.contexts().empty());
    ASSERT_EQ(2u, taken.size());
    for (const auto& [context, action] : taken) EXPECT_EQ(context, action->getContext());
}

}  // namespace
