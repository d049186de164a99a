// A session update's context: what it takes over, what it hands out before
// and after its clean-up, and its paging and journal entry points that store
// nothing.
#include "servers/ork/sessions/OrkContext.h"
#include "servers/ork/tests/TaskDoubles.h"

#include "testing/LogCollector.h"
#include "profile/tests/RecordingJournal.h"

#include <gtest/gtest.h>

namespace {

using tasktest::blockOf;
using tasktest::takeBytes;

// The id given here is what the context later reports as its session, 9 in the last test.
Ref<ISSN> sessionWithId(uint32_t id) { return Ref<ISSN>(new tasktest::FakeSession(id, false)); }

TEST(ContextTest, TheCommonDataIsTakenOverAndHandedOutAsDuplicates) {
    ACE_Message_Block* data = blockOf("cd");
    // The block is passed by the address of its pointer so that the constructor can clear it; from
    // then on the context owns the data and the test must not release it.
    Ref<IVorContext> context(new Context(&data, sessionWithId(4), 1, 2, 1));
    EXPECT_EQ(nullptr, data) << "the creator's pointer is taken";
    EXPECT_EQ(1u, context->getUpdateSeqNum());

    ACE_Message_Block* copy = nullptr;
    EXPECT_EQ(0, context->getCommonData(copy));
    ASSERT_NE(nullptr, copy);
    // Two duplicates are taken because they are read at different moments: copy after the
    // clean-up, kept once the context itself is gone.
    ACE_Message_Block* kept = nullptr;
    context->getCommonData(kept);

    // After the clean-up nothing is handed out, and a duplicate taken before stays usable.
    context->cleanup();
    EXPECT_TRUE(context->isRemoved());
    // A marker that is never dereferenced. Starting from null could not show the difference
    // between a pointer left alone and one set to null.
    ACE_Message_Block* after = reinterpret_cast<ACE_Message_Block*>(0x1);
    EXPECT_EQ(0, context->getCommonData(after));
    EXPECT_EQ(reinterpret_cast<ACE_Message_Block*>(0x1), after);
    EXPECT_EQ("cd", takeBytes(copy));
    // Drops the test's reference to the context before the second duplicate is read.
    context = nullptr;
    EXPECT_EQ("cd", takeBytes(kept));
}

TEST(ContextTest, AContextWithoutCommonDataLeavesTheCallersPointer) {
    ACE_Message_Block* none = nullptr;
    // Both ways of having no data are covered: a pointer to a null block, and no pointer at all.
    const Ref<IVorContext> contexts[] = {Ref<IVorContext>(new Context(&none, sessionWithId(4), 2, 0)),
                                         Ref<IVorContext>(new Context(nullptr, sessionWithId(4), 3, 0))};
    ACE_Message_Block mine;
    for (const Ref<IVorContext>& context : contexts) {
        ACE_Message_Block* out = &mine;
        EXPECT_EQ(0, context->getCommonData(out));
        EXPECT_EQ(&mine, out);
        // Having no data is not the same as having been cleaned up.
        EXPECT_FALSE(context->isRemoved());
    }
}

TEST(ContextTest, NothingOfAContextIsEverStored) {
    ACE_Message_Block* data = blockOf("cd");
    Ref<Context> context(new Context(&data, sessionWithId(9), 5, 1));
    EXPECT_EQ(9u, context->getSessionId());
    recording::RecordingLookup lookup;
    Ref<recording::RecordingQueues> journal(new recording::RecordingQueues());
    testing_util::LogCollector log("ork.orkcore.Context", log4cxx::Level::getDebug());
    // The order matters, as the clean-up is not undone: the first pass sees a live context, the
    // second a removed one, and both must answer alike.
    for (bool removed : {false, true}) {
        if (removed) context->cleanup();
        EXPECT_EQ(0, context->onPage(&lookup));
        EXPECT_EQ(0, context->onRetrievePage(nullptr));
        EXPECT_EQ(0, context->onRemovePage(&lookup));
        EXPECT_EQ(0, context->onJournal(&lookup, journal.get()));
        EXPECT_EQ(0, context->onRemoveJournal(nullptr, nullptr));
        // The cast selects the overload that takes an untyped pointer.
        EXPECT_EQ(0, context->onRemoveJournal(static_cast<void*>(&lookup)));
        EXPECT_FALSE(context->isPaged());
        EXPECT_FALSE(context->isJournaled());
    }
    // Stricter than finding no writes: the context must not even have asked the lookup for a
    // store.
    EXPECT_TRUE(lookup.asked.empty());
    EXPECT_TRUE(lookup.store->writes.empty());
    EXPECT_TRUE(journal->writes.empty() && journal->deletes.empty());
    EXPECT_TRUE(log.contains("DEBUG", "Context::onJournal Entered: Session ssn Id: <9> seqId: <5>"));
    EXPECT_TRUE(log.contains("DEBUG", "Context::onPage Finished:  hr: <0> sev: <0> code: <0>"));

    // The number is the context's until it is changed.
    context->setUpdateSeqNum(6);
    EXPECT_EQ(6u, context->getUpdateSeqNum());
    context->getText() = "note";
    EXPECT_EQ("note", std::string(context->getText().c_str()));
}

}  // namespace
