#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/tasks/BaseTaskInputHandle.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "testing/ByteText.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamItemTypes.h"
#include "SDK/base/tests/support/StreamTestSupport.h"
#include "SDK/base/core/WaitHandle.h"
#include "messaging/wire/WireError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kelo;

namespace {

// A SubmitTask action as the handles see it: a state, a wait handle and a
// recorded failure.
class FakeAction : public BaseObjectRoot, public IAction {
public:
    FakeAction() {
        CreateInstance<WaitHandle>(IID_IWaitHandle, reinterpret_cast<void**>(&waitHandle_));
    }
    int32_t QueryInterface(const char* iid, void** out) override {
        return answerQuery(iid, out, {{IID_IAction, static_cast<IAction*>(this)}}, "FakeAction");
    }
    void complete(int32_t state) {
        state_ = state;
        waitHandle_->signal();
    }
    void fail(IException* exception) {
        lastException_ = exception;
        complete(ACTION_FAILED);
    }

    void execute() override {}
    std::string getName() override { return "SubmitTask"; }
    const std::string& getContext() override { return context_; }
    void setHandler(IActionHandler*) override {}
    IActionHandler* getHandler() override { return nullptr; }
    void setWaitHandle(IWaitHandle* waitHandle) override { waitHandle_ = waitHandle; }
    IWaitHandle* getWaitHandle() override { return waitHandle_.get(); }
    int32_t getState() override { return state_; }
    void setState(int32_t state) override { state_ = state; }
    void throwLastException() override { throw RaisedException(lastException_); }
    void setLastException(IException* exception) override { lastException_ = exception; }
    void getLastException(IException** out) override {
        *out = lastException_.get();
        if (*out) (*out)->AddRef();
    }
    int32_t getTimeoutInSeconds() override { return -1; }
    void setTimeoutInSeconds(int32_t) override {}
    IPhysicalConnection* getPhysicalConnection() override { return nullptr; }
    void setProxy(tranzo::Proxy*) override {}
    tranzo::Proxy* getProxy() override { return nullptr; }
    void setShouldFailOnAnyError(bool) override {}
    bool getShouldFailOnAnyError() override { return false; }
    void disconnectSensed() override {}

private:
    const std::string context_ = "context";
    std::atomic<int32_t> state_{ACTION_SENT};
    InterfaceSmartPtr<IWaitHandle> waitHandle_;
    InterfaceSmartPtr<IException> lastException_;
};

struct InputHandle {
    InputHandle() {
        EXPECT_EQ(0, CreateInstance<BaseTaskInputHandle>(IID_ITaskInputHandle2, reinterpret_cast<void**>(&held)));
        handle = static_cast<BaseTaskInputHandle*>(held.get());
        action = new FakeAction();
    }
    ~InputHandle() { action->Release(); }
    InterfaceSmartPtr<ITaskInputHandle2> held;
    BaseTaskInputHandle* handle;
    FakeAction* action;
};

struct OutputHandle {
    explicit OutputHandle(TaskOutput* record) {
        EXPECT_EQ(0, CreateInstance<BaseTaskOutputHandle>(IID_ITaskOutputHandle, reinterpret_cast<void**>(&held)));
        handle = static_cast<BaseTaskOutputHandle*>(held.get());
        handle->initialize(record);
    }
    InterfaceSmartPtr<ITaskOutputHandle> held;
    BaseTaskOutputHandle* handle;
};

TaskOutput* recordOf(uint32_t id, bool failed, ACE_Message_Block* output) {
    TaskOutput* record = new TaskOutput();
    record->taskId = id;
    record->failed = failed;
    record->output = output;
    return record;
}

class TaskHandlesTest : public ::testing::Test {
protected:
    void SetUp() override { kelo_test::takeLastException(); }
};

TEST_F(TaskHandlesTest, InputHandleSharesTheBodyAndItStaysAsItWas) {
    kelo_test::OutputStream out;
    int32_t number = 42;
    ASSERT_EQ(0, out->write(&number, KELO_INT32, 0));
    const std::string body = out.body();
    InputHandle input;
    input.handle->initialize(out.held.get());
    EXPECT_EQ(out->getMessageBlock()->base(), input.handle->getInput()->base());
    // The stream goes on with a new body; the handle's octets do not change.
    ASSERT_EQ(0, out->reset());
    for (int i = 0; i < 50; ++i) ASSERT_EQ(0, out->write(&i, KELO_INT32, 0));
    EXPECT_EQ(testing_util::hexOf(body), testing_util::hexOf(testing_util::bytesOf(input.handle->getInput())));
    input.handle->discardInputData();
    EXPECT_EQ(nullptr, input.handle->getInput());

    EXPECT_THROW(input.handle->initialize(out.held.get()), RaisedException);
}

TEST_F(TaskHandlesTest, StatFollowsTheAction) {
    kelo_test::OutputStream out;
    struct Case {
        int32_t actionState;
        int32_t submissionState;
    };
    for (const Case& c : {Case{ACTION_SENT, 2}, Case{ACTION_SUSPENDED, 2}, Case{ACTION_SUCCEEDED, 3},
                          Case{ACTION_FAILED, 4}}) {
        SCOPED_TRACE(c.actionState);
        InputHandle input;
        input.handle->initialize(out.held.get());
        input.handle->setAssociatedAction(input.action);
        input.action->setState(c.actionState);
        int32_t state = 0;
        ASSERT_EQ(0, input.held->stat(&state));
        EXPECT_EQ(c.submissionState, state);
        EXPECT_EQ(KELO_E_NULL_ARGUMENT, input.held->stat(nullptr));
        EXPECT_EQ("state", kelo_test::takeLastException().description);
    }
}

TEST_F(TaskHandlesTest, WaitForCompletionRangeAndResults) {
    kelo_test::OutputStream out;
    InputHandle input;
    EXPECT_EQ(KELO_E_NOT_INITIALIZED, input.held->waitForCompletion(0));
    kelo_test::takeLastException();
    input.handle->initialize(out.held.get());
    input.handle->setAssociatedAction(input.action);
    for (int32_t outOfRange : {-2, 31556927}) {
        EXPECT_EQ(KELO_E_OUT_OF_RANGE, input.held->waitForCompletion(outOfRange));
        const std::string text = kelo_test::takeLastException().description;
        EXPECT_NE(std::string::npos, text.find("timeoutInSeconds")) << text;
        EXPECT_NE(std::string::npos, text.find("waitForCompletion")) << text;
    }
    EXPECT_EQ(1, input.held->waitForCompletion(0));
    EXPECT_EQ(0, kelo_test::takeLastException().code);

    // A waiter without limit does not keep the handle from others.
    std::thread waiter([&] { EXPECT_EQ(0, input.held->waitForCompletion(-1)); });
    input.handle->setId(12);
    const char* id = nullptr;
    ASSERT_EQ(0, input.held->getId(&id));
    EXPECT_STREQ("12", id);
    input.action->complete(ACTION_SUCCEEDED);
    waiter.join();
    EXPECT_EQ(0, input.held->waitForCompletion(0));
    EXPECT_EQ(0, input.held->waitForCompletion(31556926));
}

TEST_F(TaskHandlesTest, InputHandleExceptionOnlyAfterAFailure) {
    kelo_test::OutputStream out;
    InputHandle input;
    input.handle->initialize(out.held.get());
    input.handle->setAssociatedAction(input.action);
    const char* id = nullptr;
    ASSERT_EQ(0, input.held->getId(&id));
    EXPECT_STREQ("0", id);

    IException* exception = nullptr;
    EXPECT_EQ(KELO_E_NO_EXCEPTION, input.held->getException(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find("no failure was experienced"));
    EXPECT_EQ(KELO_E_NULL_ARGUMENT, input.held->getException(nullptr));
    EXPECT_EQ("exception", kelo_test::takeLastException().description);

    IException* failure = nullptr;
    ASSERT_EQ(0, keloCreateException(static_cast<int32_t>(0x86004E70), "gone", "here", 1, &failure));
    input.action->fail(failure);
    failure->Release();
    ASSERT_EQ(0, input.held->getException(&exception));
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), kelo_test::view(exception).code);
    exception->Release();

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(KELO_E_NO_INTERFACE, input.held->QueryInterface(IID_ITaskOutputHandle, &other));
    EXPECT_EQ(nullptr, other);
    const std::string text = kelo_test::takeLastException().description;
    EXPECT_EQ(IID_ITaskOutputHandle, text.substr(text.size() - std::string(IID_ITaskOutputHandle).size()));
}

TEST_F(TaskHandlesTest, OutputHandleGivesIndependentStreamsOverTheSameOctets) {
    kelo_test::OutputStream out;
    int32_t number = 42;
    ASSERT_EQ(0, out->write(&number, KELO_INT32, 0));
    OutputHandle output(recordOf(9, false, kelo_test::blockOf(out.body())));
    bool successful = false;
    ASSERT_EQ(0, output.held->isSuccessful(&successful));
    EXPECT_TRUE(successful);
    const char* id = nullptr;
    ASSERT_EQ(0, output.held->getId(&id));
    EXPECT_STREQ("9", id);

    IObjectUnknown* first = nullptr;
    IObjectUnknown* second = nullptr;
    ASSERT_EQ(0, output.held->getMessage(&first));
    ASSERT_EQ(0, output.held->getMessage(&second));
    ASSERT_NE(first, second);
    for (IObjectUnknown* message : {first, second}) {
        void* stream = nullptr;
        ASSERT_EQ(0, message->QueryInterface(IID_IInputStream, &stream));
        int32_t read = 0;
        EXPECT_EQ(0, static_cast<IInputStream*>(stream)->read(&read, KELO_INT32, 0));
        EXPECT_EQ(42, read);
        static_cast<IInputStream*>(stream)->Release();
        message->Release();
    }

    IException* exception = nullptr;
    EXPECT_EQ(KELO_E_NO_EXCEPTION, output.held->getException(&exception));
    EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find("the task was sucessful"));
    EXPECT_EQ(KELO_E_NULL_ARGUMENT, output.held->isSuccessful(nullptr));
    EXPECT_EQ("isSucccessfull", kelo_test::takeLastException().description);
    EXPECT_EQ(KELO_E_NULL_ARGUMENT, output.held->getMessage(nullptr));
    EXPECT_EQ("messageStream", kelo_test::takeLastException().description);

    EXPECT_THROW(output.handle->initialize(recordOf(1, false, nullptr)), RaisedException);
}

TEST_F(TaskHandlesTest, FailedResultGivesItsErrorAndNoOutput) {
    VorErrorInfo error(static_cast<int32_t>(0x8a00ea61), "svc.cpp:3", "", "", vor::ArgList());
    OutputHandle failed(recordOf(4, true, writeErrorBlock(&error)));
    IObjectUnknown* message = reinterpret_cast<IObjectUnknown*>(1);
    EXPECT_EQ(KELO_E_NO_OUTPUT, failed.held->getMessage(&message));
    EXPECT_EQ(nullptr, message);
    EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find("Invalid State - no output"));
    IException* exception = nullptr;
    ASSERT_EQ(0, failed.held->getException(&exception));
    EXPECT_EQ(static_cast<int32_t>(0x8a00ea61), kelo_test::view(exception).code);
    exception->Release();

    OutputHandle empty(recordOf(5, true, kelo_test::blockOf("")));
    EXPECT_EQ(KELO_E_NO_ERROR_OBJECT, empty.held->getException(&exception));
    EXPECT_EQ(nullptr, exception);
    kelo_test::takeLastException();
}

}  // namespace
