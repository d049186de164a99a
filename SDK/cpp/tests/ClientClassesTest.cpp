// The client classes over small fakes of kelobase's handles and session:
// what the classes themselves decide (state mapping, waits, destructors).
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/cpp/tests/SampleMessage.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const int32_t NO_CLOSE_FLAG = static_cast<int32_t>(0x86004EA1u);

// Stores a new error object with the code as the thread's last exception and returns the code.
int32_t fail(int32_t code, const char* text) {
    kelo::IException* error = nullptr;
    keloCreateException(code, text, "ClientClassesTest", 1, &error);
    keloSetException(error);
    return code;
}

template <class Base>
struct ClientClassesTestCounted : public Base {
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    int32_t QueryInterface(const char*, void**) override { return -1; }
    int refs = 1;
};

struct FakeInputHandle : public ClientClassesTestCounted<kelo::ITaskInputHandle2> {
    int32_t getId(const char** id) override {
        *id = "17";
        return 0;
    }
    int32_t waitForCompletion(int32_t) override { return waitResult; }
    int32_t stat(int32_t* state) override {
        *state = this->state;
        return 0;
    }
    int32_t getException(kelo::IException** exception) override {
        if (state != 4) return fail(static_cast<int32_t>(0x86004E78u), "Invalid State - no exception");
        return keloCreateException(static_cast<int32_t>(0x86004E89u), "submission failed", "fake", 1, exception);
    }
    int32_t waitResult = 0;
    int32_t state = 2;
};

TEST(ClientClassesTest, SubmissionStatesAndWaits) {
    struct Case {
        int32_t waitResult;
        int32_t state;
        bool throwOnFailure;
        int expected;  // -1: a KeloException with the handle's error
    } cases[] = {
        {0, 2, false, 2}, {0, 3, false, 3}, {0, 4, false, 4}, {0, 7, false, 1}, {0, 0, true, 1},
        {1, 4, true, 2},  {0, 4, true, -1}, {0, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wait " + std::to_string(c.waitResult) + " state " + std::to_string(c.state) +
                     (c.throwOnFailure ? " throwing" : ""));
        FakeInputHandle fake;
        fake.waitResult = c.waitResult;
        fake.state = c.state;
        kelo::KeloSmartPtr<kelo::TaskInputHandle> handle(new kelo::TaskInputHandle(&fake));
        EXPECT_EQ("17", handle->getId());
        EXPECT_EQ(c.state >= 2 && c.state <= 4 ? c.state : 1, handle->getSubmissionState());
        if (c.expected >= 0) {
            EXPECT_EQ(c.expected, handle->waitForSubmissionComplete(5, c.throwOnFailure));
            continue;
        }
        try {
            handle->waitForSubmissionComplete(5, c.throwOnFailure);
            ADD_FAILURE() << "no exception";
        } catch (const kelo::KeloException& e) {
            EXPECT_EQ(static_cast<int32_t>(0x86004E89u), e.getInternalCode());
            EXPECT_STREQ("submission failed", e.getMessage());
        }
    }
    FakeInputHandle fake;
    fake.waitResult = fail(static_cast<int32_t>(0x86004E7Eu), "Parameter out of range");
    kelo::KeloSmartPtr<kelo::TaskInputHandle> handle(new kelo::TaskInputHandle(&fake));
    EXPECT_THROW(handle->waitForSubmissionComplete(-5, false), kelo::KeloException);
    EXPECT_THROW(kelo::KeloExceptionPtr(handle->getException()), kelo::KeloException);
    fake.state = 4;
    kelo::KeloExceptionPtr failure(handle->getException());
    EXPECT_EQ(0x4E89, failure->getErrorCode());
}

struct FakeSession : public ClientClassesTestCounted<kelo::ISession3> {
    int32_t getId(const char** id) override {
        *id = "3";
        return 0;
    }
    int32_t sendTaskInput(kelo::IObjectUnknown*, kelo::IObjectUnknown**) override { return -1; }
    int32_t fetchTaskOutput(uint32_t, int32_t, kelo::IObjectUnknown**) override { return -1; }
    int32_t signalEndOfInput() override { return 0; }
    int32_t close(int32_t flags, int32_t second) override {
        closes.push_back({flags, second});
        return fail(NO_CLOSE_FLAG, "Unknown close session flag");
    }
    int32_t sendTaskInputWithPriority(kelo::IObjectUnknown*, bool, kelo::IObjectUnknown**) override { return -1; }
    int32_t update(kelo::IObjectUnknown*, void*) override { return -1; }
    int32_t sendTaskInputWithPriority(kelo::IObjectUnknown*, bool, kelo::IObjectUnknown*,
                                      kelo::IObjectUnknown**) override {
        return -1;
    }
    std::vector<std::pair<int32_t, int32_t>> closes;
};

TEST(ClientClassesTest, ASessionWhoseCloseFailsInItsDestructorDoesNotThrow) {
    FakeSession fake;
    EXPECT_NO_THROW({ kelo::KeloSmartPtr<kelo::Session> session(new kelo::Session(&fake)); });
    ASSERT_EQ(1u, fake.closes.size());
    EXPECT_EQ(std::make_pair(1, -1), fake.closes[0]);
    EXPECT_EQ(NO_CLOSE_FLAG, cpptest::takeLastError().code);
    EXPECT_EQ(1, fake.refs);

    kelo::KeloSmartPtr<kelo::Session> session(new kelo::Session(&fake));
    try {
        session->close(0);
        ADD_FAILURE() << "no exception";
    } catch (const kelo::KeloException& e) {
        EXPECT_EQ(NO_CLOSE_FLAG, e.getInternalCode());
        EXPECT_STREQ("Unknown close session flag", e.getMessage());
    }
}

struct FakeOutputHandle : public ClientClassesTestCounted<kelo::ITaskOutputHandle> {
    int32_t getId(const char** id) override {
        *id = "12";
        return 0;
    }
    int32_t isSuccessful(bool* successful) override {
        *successful = true;
        return 0;
    }
    int32_t getMessage(kelo::IObjectUnknown** stream) override {
        *stream = cpptest::inputStreamOver(body);
        return 0;
    }
    int32_t getException(kelo::IException**) override {
        return fail(static_cast<int32_t>(0x86004E78u), "Invalid State - no exception");
    }
    std::string body;
};

TEST(ClientClassesTest, AnOutputHandleFillsAMessage) {
    const SampleMessage sent(42, "abc", true, 5);
    SampleMessage copy = sent;
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("ClientClassesTest");
    ASSERT_EQ(0, static_cast<kelo::ISerializeable&>(copy).serialize(stream.get()));
    FakeOutputHandle fake;
    fake.body = cpptest::bodyOf(stream.get());
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> handle(new kelo::TaskOutputHandle(&fake));
    EXPECT_EQ("12", handle->getId());
    EXPECT_TRUE(handle->isSuccessful());
    SampleMessage received;
    handle->populateTaskOutput(&received);
    EXPECT_TRUE(received == sent);
    try {
        handle->populateTaskOutput(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const kelo::KeloException& e) {
        EXPECT_EQ(static_cast<int32_t>(0x86004E35u), e.getInternalCode());
        EXPECT_STREQ("NULL Output Message passed to TaskOutputHandle::getMessage", e.getMessage());
    }
    EXPECT_THROW(kelo::KeloExceptionPtr(handle->getException()), kelo::KeloException);
}

}  // namespace
