/*
 * Checks how a failure is encoded and handed on. A 32-bit code packs component and message id, a
 * VorErrorInfo carries the details, a VorException transports that object, and a per-thread slot
 * keeps the last one. VOR_GUARDED joins these: it turns a thrown exception into a returned code
 * and leaves the error object in the slot. Whoever takes an object from the slot must delete it,
 * so the tests wrap it in unique_ptr.
 */
#include "base/ErrorCodes.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// The low 24 bits hold the id and the top byte the flags and component: 55007 is 0xd6df, giving
// 0x8c00d6df. Passing true as third argument also sets bit 30, so component 0x0d gives 0xcd
// instead of 0x8d. Bit 31 makes error codes negative as int32_t.
TEST(ErrorCodeTest, BitLayout) {
    EXPECT_EQ(static_cast<int32_t>(0x8c00d6df), vor::errorCode(vor::COMPONENT_CATALOGUE, 55007));
    EXPECT_EQ(static_cast<int32_t>(0xcd00ea61), vor::errorCode(vor::COMPONENT_COMMON, 60001, true));
    EXPECT_EQ(vor::STD_EXCEPTION, vor::errorCode(vor::COMPONENT_STD_EXCEPTION, 1));
    EXPECT_LT(static_cast<int32_t>(0x89007d25), 0);
    EXPECT_EQ(32037u, vor::messageId(static_cast<int32_t>(0x89007d25)));
}

TEST(VorErrorInfoTest, MessageIsCutTo256Characters) {
    VorErrorInfo error;
    error.setMessage(ACE_CString(std::string(256, 'a').c_str()));
    EXPECT_EQ(256u, error.getMessage().length());
    error.setMessage(ACE_CString(std::string(257, 'b').c_str()));
    EXPECT_EQ(ACE_CString(std::string(256, 'b').c_str()), error.getMessage());
}

TEST(VorErrorInfoTest, DataIsAnIndependentCopy) {
    VorErrorInfo error;
    ACE_Message_Block block(16);
    block.copy("abcd", 4);
    error.setData(&block);
    // Changing the source after setData shows that the bytes were copied, not just the pointer to
    // them.
    block.rd_ptr()[0] = 'z';
    ASSERT_NE(nullptr, error.getData());
    EXPECT_EQ('a', error.getData()->rd_ptr()[0]);
    EXPECT_EQ(4u, error.getData()->length());
    error.setData(nullptr);
    EXPECT_EQ(nullptr, error.getData());
}

TEST(VorErrorInfoTest, SetKeepsDataAndMessageAndRaisesTheFlag) {
    VorErrorInfo error;
    error.setMessage("kept");
    // The flag is lowered first so that the check below can tell that set() raised it.
    error.setFlag(false);
    error.set(-5, "f.cpp:1", "detail", "name", vor::ArgList{"x"});
    EXPECT_EQ(-5, error.getCode());
    EXPECT_EQ(ACE_CString("kept"), error.getMessage());
    EXPECT_TRUE(error.getFlag());
    ASSERT_EQ(1u, error.getArguments().size());
}

TEST(VorExceptionTest, ThrowErrorCarriesTheErrorObject) {
    try {
        vor::throwError(static_cast<int32_t>(0x8d00ea62), "name", VOR_LOCATION, vor::ArgList{"p", "q"});
        FAIL();
    } catch (VorException* e) {
        // The error object and the exception are freed separately, the first by this unique_ptr
        // and the second by the delete below.
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(static_cast<int32_t>(0x8d00ea62), e->getCode());
        EXPECT_EQ(ACE_CString("name"), error->getName());
        EXPECT_EQ(0u, error->getLocation().find("ErrorTest.cpp:"));
        EXPECT_EQ(2u, error->getArguments().size());
        delete e;
    }
}

TEST(VorExceptionTest, RethrowOfNullHasCodeMinusOne) {
    try {
        vor::rethrowError(nullptr);
    } catch (VorException* e) {
        EXPECT_EQ(-1, e->getCode());
        EXPECT_EQ(nullptr, e->getErrorInfo());
        delete e;
    }
}

// Counts deletions so the slot's ownership can be checked.
struct CountedError : VorErrorInfo {
    // The counter is only pointed to, so it must outlive the error, including one freed at thread
    // exit.
    explicit CountedError(int* deletions) : deletions_(deletions) {}
    ~CountedError() override { ++*deletions_; }
    int* deletions_;
};

TEST(LastErrorTest, SlotOwnsWhatItHolds) {
    int deletions = 0;
    vor::setLastError(new CountedError(&deletions));
    vor::setLastError(new CountedError(&deletions));
    // Storing the second error deleted the first. Storing null then deletes the second and leaves
    // the slot empty.
    EXPECT_EQ(1, deletions);
    vor::setLastError(nullptr);
    EXPECT_EQ(2, deletions);
    EXPECT_EQ(nullptr, vor::takeLastError());
}

TEST(LastErrorTest, SurvivesAcrossCallsAndStaysOnItsThread) {
    vor::setLastError(new VorErrorInfo(-7, "", "", "", vor::ArgList()));
    // Starts as a non-null dummy that is never dereferenced, so a null afterwards proves that the
    // other thread ran and found its own slot empty.
    IVorErrorInfo* seenElsewhere = reinterpret_cast<IVorErrorInfo*>(1);
    std::thread other([&] { seenElsewhere = vor::takeLastError(); });
    other.join();
    EXPECT_EQ(nullptr, seenElsewhere);
    std::unique_ptr<IVorErrorInfo> mine(vor::takeLastError());
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(-7, mine->getCode());
}

TEST(LastErrorTest, ThreadExitDeletesTheHeldError) {
    int deletions = 0;
    std::thread worker([&] { vor::setLastError(new CountedError(&deletions)); });
    // The join also orders the worker's exit before the read of the plain int counter.
    worker.join();
    EXPECT_EQ(1, deletions);
}

TEST(GuardedTest, ConvertsEachKindOfException) {
    EXPECT_EQ(0, VOR_GUARDED([] { return 0; }));

    int32_t code = VOR_GUARDED([]() -> int32_t { vor::throwError(-100, "n", "here:1"); });
    EXPECT_EQ(-100, code);
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    // The location given at the throw survives; the guard does not replace it with its own.
    EXPECT_EQ(ACE_CString("here:1"), error->getLocation());

    // A standard exception has no location or code of its own: what() becomes the name, and the
    // location is taken from the place of the guard.
    code = VOR_GUARDED([]() -> int32_t { throw std::runtime_error("bad thing"); });
    EXPECT_EQ(static_cast<int32_t>(0x81000001), code);
    error.reset(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(ACE_CString("bad thing"), error->getName());
    EXPECT_EQ(0u, error->getLocation().find("ErrorTest.cpp:"));

    // A thrown value of unknown type has no text to pass on, so only the general code and the
    // empty name and detail remain.
    code = VOR_GUARDED([]() -> int32_t { throw 3; });
    EXPECT_EQ(static_cast<int32_t>(0xc0000000), code);
    error.reset(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(0u, error->getName().length());
    EXPECT_EQ(0u, error->getDetail().length());
}

TEST(GuardedTest, ClearsAnEarlierLastError) {
    vor::setLastError(new VorErrorInfo(-1, "", "", "", vor::ArgList()));
    // Even a successful call empties the slot, so an older error cannot be mistaken for one from
    // this call.
    EXPECT_EQ(0, VOR_GUARDED([] { return 0; }));
    EXPECT_EQ(nullptr, vor::takeLastError());
}

}  // namespace
