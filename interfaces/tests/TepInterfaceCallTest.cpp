// The instance-manager interfaces in one process: the bodies whose form is
// fixed, what the typed methods get from whole and from cut bodies, and the
// typed senders' checks.
#include "messaging/tests/CallTestSupport.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/tests/Recorders.h"
#include "interfaces/tests/WirePattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using calltest::RecordingChannel;
using clientiftest::dispatchBody;
using clientiftest::matchesPattern;
using clientiftest::TepAnswerRecorder;
using clientiftest::TepSessionRecorder;
using coretest::LogCollector;
using interfacetest::bodyOf;
using interfacetest::fillRecycledBlocks;
using interfacetest::hexOf;

class TepCallTest : public ::testing::Test {
protected:
    void TearDown() override {
        requests->destroy();
        answers->destroy();
    }

    TepSessionRecorder* requests = new TepSessionRecorder();
    TepAnswerRecorder* answers = new TepAnswerRecorder();
    const ACE_CString serviceId{"xy"};
    VorErrorInfo success{0, "", "", "", {}};
};

TEST_F(TepCallTest, FixedBodiesAndWhatTheTypedMethodsGet) {
    const AllocResultVector noResults;
    const VorActionsInfo actions(SI_KEEP_ALIVE, WORKLOAD_RETRY, METHOD_INVOKE, -3);
    const TaskInputVector noInputs;
    struct Case {
        std::string body;
        const char* pattern;
        std::function<std::string(const std::string&)> dispatch;
        const char* line;
    };
    const Case cases[] = {
        {bodyOf(ITepSession::Deregister_Call(int16_t(0))), "01 ?? 0000",
         [&](const std::string& b) { return dispatchBody<ITepSession::Deregister_Call>(requests, b); },
         "Deregister state=0 opCode=0"},
        // reserved takes 2 bytes after the 4-byte sessionId
        {bodyOf(ITepSession::DequeueTask_Call(&serviceId, 7u, uint16_t(9))), "01 ?????? 03000000 787900 ?? 07000000 0900",
         [&](const std::string& b) { return dispatchBody<ITepSession::DequeueTask_Call>(requests, b); },
         "DequeueTask state=0 serviceId='xy' sessionId=7 reserved=9"},
        {bodyOf(ITepSession::KillTask_Call(&serviceId, 7u, 30u)), "01 ?????? 03000000 787900 ?? 07000000 1e000000",
         [&](const std::string& b) { return dispatchBody<ITepSession::KillTask_Call>(requests, b); },
         "KillTask state=0 serviceId='xy' sessionId=7 taskCleanupPeriod=30"},
        // an empty task list arrives as none at all
        {bodyOf(ITepSession::EnqueueTask_Call(&serviceId, 7u, &noInputs)), "01 ?????? 03000000 787900 ?? 07000000 00000000",
         [&](const std::string& b) { return dispatchBody<ITepSession::EnqueueTask_Call>(requests, b); },
         "EnqueueTask state=0 serviceId='xy' sessionId=7 taskInputs=null"},
        // a success is the code 0 alone and arrives as no error
        {bodyOf(ITepSessionResp::DeregisterResult_Call(&success)), "01 ?????? 00000000",
         [&](const std::string& b) { return dispatchBody<ITepSessionResp::DeregisterResult_Call>(answers, b); },
         "DeregisterResult state=0 error=null"},
        {bodyOf(ITepSessionResp::GroupAllocateServiceResult_Call(&success, &noResults, &actions)),
         "01 ?????? 00000000 00000000 01000000 02000000 05000000 fdffffff",
         [&](const std::string& b) {
             return dispatchBody<ITepSessionResp::GroupAllocateServiceResult_Call>(answers, b);
         },
         "GroupAllocateServiceResult state=0 error=null allocResultList=[] actions=actions(1,2,5,-3)"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(matchesPattern(c.pattern, c.body)) << c.line << ": " << hexOf(c.body);
        EXPECT_EQ(c.line, c.dispatch(c.body));
    }
}

TEST_F(TepCallTest, AnEmptyTextArrivesAsAnEmptyTextNotAsNull) {
    const ACE_CString empty, info("4242");
    const VorVersion version(1, 0, 3, "tep");
    const std::string body = bodyOf(ITepSessionResp::Register_Call(&empty, &info, &version));
    EXPECT_TRUE(matchesPattern("01 ?????? 01000000 00", body.substr(0, 9))) << hexOf(body);
    EXPECT_EQ("Register state=0 tepId='' tepInfo='4242' version=1.0.3",
              dispatchBody<ITepSessionResp::Register_Call>(answers, body));
}

TEST_F(TepCallTest, ACutBodyReachesItsMethodWithTheReadsCountedAndTheRestEmpty) {
    const std::string kill = bodyOf(ITepSession::KillTask_Call(&serviceId, 7u, 30u));
    EXPECT_EQ("KillTask state=-3 serviceId=set sessionId=7 taskCleanupPeriod=0",
              dispatchBody<ITepSession::KillTask_Call>(requests, kill.substr(0, 16)));

    TaskOutputVector outputs;
    outputs.push_back(new TaskOutputItem());
    outputs[0]->taskId = 4;
    outputs[0]->runtime = "a runtime text";
    const VorActionsInfo actions;
    const std::string result = bodyOf(ITepSessionResp::EnqueueTaskResult_Call(&success, &serviceId, 7u, &outputs, &actions));
    // cut inside the first output's runtime text
    EXPECT_EQ("EnqueueTaskResult state=-4 error=null serviceId=set sessionId=7 taskOutputs=set actions=null",
              dispatchBody<ITepSessionResp::EnqueueTaskResult_Call>(answers, result.substr(0, 40)));
    for (TaskOutputItem* item : outputs) delete item;
}

TEST(TepSenderTest, OnlyTheFirstNullAssertedArgumentIsReported) {
    RecordingChannel* channel = new RecordingChannel();
    ITepSessionProxy* proxy = new ITepSessionProxy(ITepSession::InterfaceNameTable[0], channel);
    ITepSessionClient* requests = new ITepSessionClient(proxy);
    ITepSessionRespProxy* answerProxy = new ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], channel);
    ITepSessionRespClient* answers = new ITepSessionRespClient(answerProxy);
    const ACE_CString id("s");
    VorErrorInfo success(0, "", "", "", {});
    const VorActionsInfo actions;
    struct Case {
        std::function<int()> send;
        const char* assertion;
    };
    const Case cases[] = {
        {[&] { return requests->UpdateSession(&id, 7u, nullptr, nullptr); },
         "<commonData != 0> failed File: ITepSessionClient"},
        {[&] { return requests->AllocateService(nullptr, nullptr, nullptr, nullptr); },
         "<applicationName != 0> failed File: ITepSessionClient"},
        {[&] { return requests->GroupAllocateService(nullptr, nullptr, nullptr); },
         "<params != 0> failed File: ITepSessionClient"},
        {[&] { return requests->setLogLevel(nullptr, 3); }, "<loggerName != 0> failed File: ITepSessionClient"},
        {[&] { return answers->EnqueueTaskResult(&success, &id, 7u, nullptr, &actions); },
         "<taskOutputs != 0> failed File: ITepSessionRespClient"},
        {[&] { return answers->Register(&id, nullptr, nullptr); }, "<tepInfo != 0> failed File: ITepSessionRespClient"},
    };
    for (const Case& c : cases) {
        LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
        EXPECT_EQ(-1, c.send()) << c.assertion;
        ASSERT_EQ(1u, log.lines().size()) << c.assertion;
        EXPECT_EQ(0u, log.lines()[0].message.find(std::string("VOR_ASSERT: ") + c.assertion))
            << log.lines()[0].message;
    }
    EXPECT_TRUE(channel->sent.empty());
    // Numbers are never asserted: Deregister always goes out.
    ASSERT_EQ(0, requests->Deregister(int16_t(0)));
    ASSERT_EQ(1u, channel->sent.size());
    EXPECT_EQ("ITepSession::Deregister", channel->sent[0].type);
    proxy->send_CB(channel->sent[0].act, 0, channel);
    requests->destroy();
    answers->destroy();
    proxy->destroy();
    answerProxy->destroy();
    channel->destroy();
}

// The task calls' writers (tep's, ork's and the client's) pad every
// alignment gap with zeros themselves (their first buffer is not
// zero-filled): the same body over recycled memory of zeros and of 0xaa.
// Odd text and data lengths leave gaps before every number that follows
// them, a failure's error record its fields.
TEST(TaskCallBodyTest, EveryGapIsZeroWhateverTheRecycledMemoryHeld) {
    const ACE_CString serviceId("xyz");
    const VorActionsInfo actions(SI_KEEP_ALIVE, WORKLOAD_RETRY, METHOD_INVOKE, -3);
    ACE_Message_Block data(5);
    data.copy("abcde", 5);
    VorErrorInfo failure(-7, "f.cpp:1", "detail", "name", vor::ArgList{"a", "bc"});
    failure.setData(&data);
    failure.setMessage("m");
    TaskOutputItem output;
    output.taskId = 4;
    output.runtime = "1 2";
    output.data = data.duplicate();
    output.error = &failure;
    TaskOutputVector outputs;
    outputs.push_back(&output);
    TaskInput input;
    input.taskId = 9;
    input.data = data.duplicate();
    TaskInputVector inputs;
    inputs.push_back(&input);
    TaskIdList ids;
    ids.assign({1, 2});
    TaskSubmission submission;
    submission.input = data.duplicate();
    submission.attributes.names = {"priorityTask"};
    submission.attributes.values = {"false"};
    TaskOutput answer;
    answer.taskId = 3;
    answer.failed = true;
    answer.output = data.duplicate();
    answer.attributes.names = {"a"};
    answer.attributes.values = {"bcd"};
    const std::function<std::string()> bodies[] = {
        [&] { return bodyOf(ITepSessionResp::EnqueueTaskResult_Call(&failure, &serviceId, 7u, &outputs, &actions)); },
        [&] { return bodyOf(ITepSessionResp::EnqueueTaskResult_Call(nullptr, &serviceId, 7u, &outputs, nullptr)); },
        [&] { return bodyOf(ITepSession::EnqueueTask_Call(&serviceId, 7u, &inputs)); },
        [&] { return bodyOf(ITepSessionResp::KillTaskResult_Call(&failure, &serviceId, 7u, &ids)); },
        [&] { return bodyOf(IVorAPI2ORKSession::submitTask_Call(&serviceId, &submission)); },
        [&] { return bodyOf(IVorORK2APISession::taskResult_Call(&answer)); },
    };
    for (size_t i = 0; i < sizeof(bodies) / sizeof(bodies[0]); ++i) {
        fillRecycledBlocks(0);
        const std::string clean = bodies[i]();
        fillRecycledBlocks(0xaa);
        EXPECT_EQ(hexOf(clean), hexOf(bodies[i]())) << i;
    }
    output.error = nullptr;
}

// A task's call body is made in one block that holds its data, whatever
// the data's size: a body that outgrows its first block costs another
// allocation and another piece of the write.
TEST(TaskCallBodyTest, ATaskCallsBodyIsOneBlockHoldingItsData) {
    const ACE_CString serviceId("xy");
    const VorActionsInfo actions(SI_KEEP_ALIVE, WORKLOAD_RETRY, METHOD_INVOKE, 0);
    VorErrorInfo success{0, "", "", "", {}};
    for (size_t size : {size_t(1), size_t(1024), size_t(64 * 1024)}) {
        SCOPED_TRACE(size);
        ACE_Message_Block data(size);
        data.wr_ptr(size);
        TaskInputVector inputs;
        inputs.push_back(new TaskInput());
        inputs[0]->data = data.duplicate();
        TaskOutputVector outputs;
        outputs.push_back(new TaskOutputItem());
        outputs[0]->runtime = "1 2 3";
        outputs[0]->data = data.duplicate();
        TaskSubmission submission;
        submission.input = data.duplicate();
        submission.attributes.names = {"priorityTask"};
        submission.attributes.values = {"false"};
        TaskOutput output;
        output.output = data.duplicate();
        const ITepSession::EnqueueTask_Call enqueue(&serviceId, 7u, &inputs);
        const ITepSessionResp::EnqueueTaskResult_Call result(&success, &serviceId, 7u, &outputs, &actions);
        const IVorAPI2ORKSession::submitTask_Call submit(&serviceId, &submission);
        const IVorORK2APISession::taskResult_Call answer(&output);
        for (const corvCDRMarshal::MarshalCall* call :
             std::initializer_list<const corvCDRMarshal::MarshalCall*>{&enqueue, &result, &submit, &answer}) {
            SCOPED_TRACE(call->getName().c_str());
            const ACE_Message_Block* body = call->getMessageBlock();
            ASSERT_NE(nullptr, body);
            EXPECT_EQ(nullptr, body->cont());
            EXPECT_GT(body->length(), size);
        }
        for (TaskInput* input : inputs) delete input;
        for (TaskOutputItem* item : outputs) delete item;
    }
}

}  // namespace
