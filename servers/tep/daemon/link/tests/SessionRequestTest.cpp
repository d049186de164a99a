// The session manager's requests to an instance manager whose service
// instances are doubles, seen from the session manager: what is answered at
// once, with which bytes, and what the brokers answer later.
#include "servers/tep/daemon/link/tests/LinkTestSupport.h"

#include "messaging/wire/TaskRecords.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <functional>

namespace {

using testing_util::TepAnswer;
using tep_test::blockOf;
using tep_test::deleteAll;
using tep_test::idsOf;
using tep_test::tasksOf;

struct Request {
    const char* name;
    // Sends the request; 0 when the fake's proxy took it.
    std::function<int(ITepSessionClient&, testing_util::FakeSessionManager&)> send;
    // The answer's call, "" for none.
    const char* answer;
    int32_t code;
    std::function<void(const TepAnswer&)> check;
};

// The body of a marshalled call without its last byte: the last argument
// cannot be read.
template <class Call, class... A>
int sendCut(testing_util::FakeSessionManager& fake, A&&... arguments) {
    Call call;
    call.marshal(std::forward<A>(arguments)...);
    const ACE_Message_Block* body = call.getMessageBlock();
    return fake.sendCut(call, body ? body->total_length() - 1 : 0);
}

const ACE_CString NOKEY("nokey");
const ACE_CString EMPTY("");
const ACE_CString S("s");
const ACE_CString X("x");

class SessionRequestTest : public tep_test::HostTest {};

TEST_F(SessionRequestTest, RequestsThatFailBeforeTheyAreQueuedAreAnsweredAtOnceAndTheOthersNot) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const Request table[] = {
        {"DeallocateService",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.DeallocateService(&X); },
         "DeallocateServiceResult", tep::DEALLOCATE_UNSUPPORTED,
         [](const TepAnswer& a) {
             EXPECT_EQ("x", a.serviceId);
             EXPECT_TRUE(a.errorArguments.empty());
         }},
        {"DequeueTask",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.DequeueTask(&S, 7u, uint16_t(0)); },
         "DequeueTaskResult", tep::DEQUEUE_UNSUPPORTED,
         [](const TepAnswer& a) {
             EXPECT_EQ("DequeueTask", a.errorLocation);
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
             EXPECT_EQ("s", a.serviceId);
             EXPECT_EQ(7u, a.sessionId);
             EXPECT_TRUE(a.taskIds.empty());
         }},
        {"EnqueueTask without a service id",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(tasksOf({{1, "a"}, {2, "b"}}),
                                                                               deleteTaskInputs);
             return c.EnqueueTask(&EMPTY, 7u, tasks.get());
         },
         "EnqueueTaskResult", tep::ENQUEUE_BAD_REQUEST,
         [](const TepAnswer& a) {
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
             EXPECT_EQ("", a.serviceId);
             ASSERT_EQ((std::vector<uint32_t>{1, 2}), idsOf(a));
             for (const TepAnswer::Output& output : a.outputs) {
                 EXPECT_EQ("", output.data);
                 EXPECT_EQ("", output.runtime);
                 EXPECT_EQ(tep::ENQUEUE_BAD_REQUEST, output.errorCode);
                 EXPECT_EQ(std::vector<std::string>{"7"}, output.errorArguments);
             }
         }},
        {"EnqueueTask for no service instance",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(
                 tasksOf({{1, "a"}, {2, "b"}, {3, ""}, {4, "d"}}), deleteTaskInputs);
             return c.EnqueueTask(&NOKEY, 7u, tasks.get());
         },
         "EnqueueTaskResult", tep::ENQUEUE_NOT_QUEUED,
         [](const TepAnswer& a) {
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
             EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), idsOf(a));
         }},
        {"EnqueueTask without tasks",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             TaskInputVector none;
             return c.EnqueueTask(&NOKEY, 7u, &none);
         },
         "EnqueueTaskResult", tep::ENQUEUE_NO_TASKS, [](const TepAnswer& a) { EXPECT_TRUE(a.outputs.empty()); }},
        {"KillTask without a service id",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.KillTask(&EMPTY, 7u, 100u); },
         "KillTaskResult", tep::KILL_BAD_REQUEST,
         [](const TepAnswer& a) {
             EXPECT_EQ(7u, a.sessionId);
             EXPECT_TRUE(a.taskIds.empty());
         }},
        {"SuspendTask without a service id",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.SuspendTask(&EMPTY, 7u, 100u); },
         "SuspendTaskResult", tep::SUSPEND_BAD_REQUEST, [](const TepAnswer& a) { EXPECT_TRUE(a.taskIds.empty()); }},
        {"KillTask for no service instance",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.KillTask(&NOKEY, 7u, 100u); },
         "KillTaskResult", tep::KILL_NOT_QUEUED, [](const TepAnswer& a) { EXPECT_EQ("nokey", a.serviceId); }},
        {"BindService of a session with the top bit set, for no service instance",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(blockOf("cd"), tep_test::release);
             return c.BindService(&NOKEY, 0x80000001u, data.get());
         },
         "BindServiceResult", tep::BIND_NOT_QUEUED,
         [](const TepAnswer& a) {
             EXPECT_EQ(std::vector<std::string>{"-2147483647"}, a.errorArguments);
             EXPECT_EQ(0x80000001u, a.sessionId);
             EXPECT_EQ("nokey", a.serviceId);
             EXPECT_EQ(0, a.action);
             EXPECT_EQ(0, a.actionMethod);
         }},
        {"UnbindService for no service instance",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.UnbindService(&NOKEY, 7u); },
         "UnbindServiceResult", tep::UNBIND_NOT_QUEUED,
         [](const TepAnswer& a) { EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments); }},
        {"UpdateSession for no service instance",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(blockOf("cd"), tep_test::release);
             const uint32_t sequence = 3;
             return c.UpdateSession(&NOKEY, 7u, data.get(), &sequence);
         },
         "UpdateSessionResult", tep::UPDATE_NOT_QUEUED,
         [](const TepAnswer& a) {
             EXPECT_EQ("nokey", a.serviceId);
             EXPECT_EQ(7u, a.sessionId);
             EXPECT_EQ(3u, a.updateOutput);
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
         }},
        {"UpdateSession without a service id",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(blockOf("cd"), tep_test::release);
             const uint32_t sequence = 3;
             return c.UpdateSession(&EMPTY, 7u, data.get(), &sequence);
         },
         "UpdateSessionResult", tep::UPDATE_BAD_REQUEST, [](const TepAnswer& a) { EXPECT_EQ("", a.serviceId); }},
        {"NotifyService",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.NotifyService(&S, 7u, &X); }, "", 0,
         nullptr},
        {"setLogLevel",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) {
             const ACE_CString name("workload");
             return c.setLogLevel(&name, 5);
         },
         "", 0, nullptr},
        {"KeepAlive",
         [](ITepSessionClient& c, testing_util::FakeSessionManager&) { return c.KeepAlive(41u); }, "KeepAliveResult",
         0, [](const TepAnswer& a) { EXPECT_EQ(41u, a.sessionId); }},
        // Bodies cut short: the last argument cannot be read.
        {"AllocateService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::AllocateService_Call>(f, &S, &S, &S, &S);
         },
         "AllocateServiceResult", tep::ALLOCATE_BAD_REQUEST,
         [](const TepAnswer& a) {
             EXPECT_EQ("", a.serviceId);
             EXPECT_EQ("", a.siInfo);
         }},
        {"DeallocateService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::DeallocateService_Call>(f, &X);
         },
         "DeallocateServiceResult", tep::DEALLOCATE_BAD_REQUEST, nullptr},
        {"BindService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(blockOf("cd"), tep_test::release);
             return sendCut<ITepSession::BindService_Call>(f, &X, 7u, data.get());
         },
         "BindServiceResult", tep::BIND_BAD_REQUEST,
         [](const TepAnswer& a) {
             EXPECT_EQ("x", a.serviceId);
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
         }},
        {"UnbindService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::UnbindService_Call>(f, &X, 7u);
         },
         "UnbindServiceResult", tep::UNBIND_BAD_REQUEST, nullptr},
        {"EnqueueTask cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(tasksOf({{1, "a"}}), deleteTaskInputs);
             return sendCut<ITepSession::EnqueueTask_Call>(f, &X, 7u, tasks.get());
         },
         "EnqueueTaskResult", tep::ENQUEUE_NO_TASKS, [](const TepAnswer& a) { EXPECT_TRUE(a.outputs.empty()); }},
        {"DequeueTask cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::DequeueTask_Call>(f, &X, 7u, uint16_t(0));
         },
         "DequeueTaskResult", tep::DEQUEUE_UNSUPPORTED, nullptr},
        {"KillTask cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::KillTask_Call>(f, &X, 7u, 100u);
         },
         "KillTaskResult", tep::KILL_BAD_REQUEST, nullptr},
        {"SuspendTask cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::SuspendTask_Call>(f, &X, 7u, 100u);
         },
         "SuspendTaskResult", tep::SUSPEND_BAD_REQUEST, nullptr},
        {"NotifyService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::NotifyService_Call>(f, &X, 7u, &S);
         },
         "", 0, nullptr},
        {"setLogLevel cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::setLogLevel_Call>(f, &S, int32_t(1));
         },
         "", 0, nullptr},
        {"KeepAlive cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             return sendCut<ITepSession::KeepAlive_Call>(f, 41u);
         },
         "", 0, nullptr},
        {"GroupAllocateService cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             const TextTriple params{"App", "LINUX", "/c1"};
             TextList sections;
             sections.push_back(new ACE_CString("<Service name=\"A\"/>"));
             TextPairVector packages;
             packages.push_back(new TextPair{"p", "1"});
             const int sent = sendCut<ITepSession::GroupAllocateService_Call>(f, &params, &sections, &packages);
             delete sections[0];
             delete packages[0];
             return sent;
         },
         "", 0, nullptr},
        {"UpdateSession cut short",
         [](ITepSessionClient&, testing_util::FakeSessionManager& f) {
             std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(blockOf("cd"), tep_test::release);
             const uint32_t sequence = 3;
             return sendCut<ITepSession::UpdateSession_Call>(f, &X, 7u, data.get(), &sequence);
         },
         "UpdateSessionResult", tep::UPDATE_BAD_REQUEST,
         [](const TepAnswer& a) {
             EXPECT_EQ(0u, a.updateOutput);
             EXPECT_EQ(std::vector<std::string>{"7"}, a.errorArguments);
         }},
    };
    for (const Request& request : table) {
        SCOPED_TRACE(request.name);
        ASSERT_EQ(0, request.send(requests(), *fake));
        const std::vector<TepAnswer> answers = answersUpToSentinel();
        if (std::string(request.answer).empty()) {
            EXPECT_TRUE(answers.empty()) << answers[0].method;
            continue;
        }
        ASSERT_EQ(1u, answers.size());
        const TepAnswer& answer = answers[0];
        EXPECT_EQ(request.answer, answer.method);
        EXPECT_EQ(0, answer.state);
        EXPECT_EQ(request.code, answer.errorCode);
        if (request.check) request.check(answer);
    }
    // The instance manager served every request and is still registered.
    EXPECT_EQ(std::string::npos, hostLog().find("Exit event loop"));
}

// A group of two service instances, then a session's tasks on the first.
TEST_F(SessionRequestTest, BrokersAnswerTheGroupOnceAndEachTaskInOrderWithItsOutput) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const TextTriple params{"App", "LINUX", "/c1"};
    TextList sections;
    sections.push_back(new ACE_CString("<Service name=\"A\"/>"));
    sections.push_back(new ACE_CString("<Service name=\"B\"/>"));
    TextPairVector packages;
    packages.push_back(new TextPair{"p", "1"});
    ASSERT_EQ(0, requests().GroupAllocateService(&params, &sections, &packages));
    deleteAll(sections);
    deleteAll(packages);
    ASSERT_TRUE(fake->waitForAnswersTo("GroupAllocateServiceResult", 1)) << hostLog();
    std::vector<TepAnswer> groups = fake->answersTo("GroupAllocateServiceResult");
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(0, groups[0].errorCode);
    ASSERT_EQ(2u, groups[0].allocations.size());
    for (const TepAnswer::Allocation& allocation : groups[0].allocations) {
        EXPECT_EQ(36u, allocation.serviceId.size()) << allocation.serviceId;
        EXPECT_EQ("4242", allocation.info);
        EXPECT_EQ(0, allocation.errorCode);
    }
    EXPECT_NE(groups[0].allocations[0].serviceId, groups[0].allocations[1].serviceId);
    const ACE_CString serviceId(groups[0].allocations[0].serviceId.c_str());

    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> common(blockOf("cd"), tep_test::release);
    ASSERT_EQ(0, requests().BindService(&serviceId, 7u, common.get()));
    ASSERT_TRUE(fake->waitForAnswersTo("BindServiceResult", 1)) << hostLog();
    const TepAnswer bound = fake->answersTo("BindServiceResult")[0];
    EXPECT_EQ(0, bound.errorCode);
    EXPECT_EQ(serviceId.c_str(), bound.serviceId);
    EXPECT_EQ(7u, bound.sessionId);

    std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(tasksOf({{1, "a"}, {2, "bb"}, {3, ""}}),
                                                                      deleteTaskInputs);
    ASSERT_EQ(0, requests().EnqueueTask(&serviceId, 7u, tasks.get()));
    ASSERT_TRUE(fake->waitForAnswersTo("EnqueueTaskResult", 3)) << hostLog();
    const std::vector<TepAnswer> results = fake->answersTo("EnqueueTaskResult");
    ASSERT_EQ(3u, results.size());
    const std::pair<uint32_t, std::string> expected[] = {{1, "out:a"}, {2, "out:bb"}, {3, "out:"}};
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(0, results[i].errorCode);
        EXPECT_EQ(serviceId.c_str(), results[i].serviceId);
        EXPECT_EQ(7u, results[i].sessionId);
        ASSERT_EQ(1u, results[i].outputs.size());
        EXPECT_EQ(expected[i].first, results[i].outputs[0].taskId);
        EXPECT_EQ(expected[i].second, results[i].outputs[0].data);
        EXPECT_EQ(0, results[i].outputs[0].errorCode);
    }

    // The session's common data changes: the broker answers with the
    // sequence it applied.
    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> changed(blockOf("cd2"), tep_test::release);
    const uint32_t sequence = 1;
    ASSERT_EQ(0, requests().UpdateSession(&serviceId, 7u, changed.get(), &sequence));
    ASSERT_TRUE(fake->waitForAnswersTo("UpdateSessionResult", 1)) << hostLog();
    const TepAnswer updated = fake->answersTo("UpdateSessionResult")[0];
    EXPECT_EQ(0, updated.errorCode);
    EXPECT_EQ(serviceId.c_str(), updated.serviceId);
    EXPECT_EQ(1u, updated.updateOutput);

    // Still one group answer.
    EXPECT_EQ(1u, fake->answersTo("GroupAllocateServiceResult").size());
}

TEST_F(SessionRequestTest, AnAllocatedInstanceIsAnsweredWithItsServiceIdAndTheInfoItRegisteredWith) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const ACE_CString application("App"), version("1"), profile("<Service name=\"S\"/>"), resource("LINUX");
    ASSERT_EQ(0, requests().AllocateService(&application, &version, &profile, &resource));
    ASSERT_TRUE(fake->waitForAnswersTo("AllocateServiceResult", 1)) << hostLog();
    const TepAnswer allocated = fake->answersTo("AllocateServiceResult")[0];
    EXPECT_EQ(0, allocated.errorCode);
    EXPECT_EQ(36u, allocated.serviceId.size());
    EXPECT_EQ("4242", allocated.siInfo);
    EXPECT_EQ(METHOD_CREATE_SERVICE, allocated.actionMethod);
}

// A task the broker refuses: the tasks before it stay queued and are
// answered by the broker; the request's answer names every task of it.
TEST_F(SessionRequestTest, ARefusedTaskAnswersEveryTaskOfTheRequestAndLeavesTheEarlierOnesQueued) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const ACE_CString serviceId(allocateInstance().c_str());
    ASSERT_NE(0u, serviceId.length()) << hostLog();

    std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(
        tasksOf({{11, "a"}, {12, "refuse"}, {13, "c"}, {14, "d"}}), deleteTaskInputs);
    ASSERT_EQ(0, requests().EnqueueTask(&serviceId, 7u, tasks.get()));
    ASSERT_TRUE(fake->waitForAnswersTo("EnqueueTaskResult", 2)) << hostLog();
    answersUpToSentinel();
    std::vector<TepAnswer> results = fake->answersTo("EnqueueTaskResult");
    ASSERT_EQ(2u, results.size());
    if (results[0].errorCode == 0) std::swap(results[0], results[1]);
    EXPECT_EQ(tep::ENQUEUE_NOT_QUEUED, results[0].errorCode);
    EXPECT_EQ(std::vector<std::string>{"7"}, results[0].errorArguments);
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14}), idsOf(results[0]));
    for (const TepAnswer::Output& output : results[0].outputs) EXPECT_EQ("", output.data);
    EXPECT_EQ(0, results[1].errorCode);
    ASSERT_EQ(1u, results[1].outputs.size());
    EXPECT_EQ(11u, results[1].outputs[0].taskId);
    EXPECT_EQ("out:a", results[1].outputs[0].data);
}

// Whatever fails a request must not reach the session manager as a success,
// also when the failure left no error object behind.
TEST_F(SessionRequestTest, AFailureThatLeavesNoErrorIsAnsweredAsAFailureOfUnknownKind) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const ACE_CString serviceId(allocateInstance().c_str());
    ASSERT_NE(0u, serviceId.length()) << hostLog();

    std::unique_ptr<TaskInputVector, void (*)(TaskInputVector*)> tasks(tasksOf({{21, "fail bare"}}),
                                                                      deleteTaskInputs);
    ASSERT_EQ(0, requests().EnqueueTask(&serviceId, 7u, tasks.get()));
    const std::vector<TepAnswer> answers = answersUpToSentinel();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ("EnqueueTaskResult", answers[0].method);
    EXPECT_EQ(static_cast<int32_t>(0xc0000000u), answers[0].errorCode);
    EXPECT_EQ((std::vector<uint32_t>{21}), idsOf(answers[0]));
    EXPECT_EQ(static_cast<int32_t>(0xc0000000u), answers[0].outputs[0].errorCode);
}

// A group whose first section no broker takes is answered at once with the
// failure. One whose second section is refused is answered once the first
// section's broker has: one answer with that allocation and the refusal as
// the group's error, and nothing waits for a group that cannot complete.
TEST_F(SessionRequestTest, AGroupWhoseSectionIsRefusedIsAnsweredWithTheFailure) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const TextTriple params{"App", "LINUX", "/c1"};
    TextPairVector packages;
    TextList refusedFirst;
    refusedFirst.push_back(new ACE_CString("refuse"));
    ASSERT_EQ(0, requests().GroupAllocateService(&params, &refusedFirst, &packages));
    deleteAll(refusedFirst);
    const std::vector<TepAnswer> atOnce = answersUpToSentinel();
    ASSERT_EQ(1u, atOnce.size());
    EXPECT_EQ("GroupAllocateServiceResult", atOnce[0].method);
    EXPECT_EQ(tep::ALLOCATE_NOT_BUILT, atOnce[0].errorCode);
    EXPECT_TRUE(atOnce[0].allocations.empty());
    EXPECT_EQ(0, atOnce[0].action);
    EXPECT_EQ(0, atOnce[0].result);

    TextList refusedSecond;
    refusedSecond.push_back(new ACE_CString("<Service name=\"A\"/>"));
    refusedSecond.push_back(new ACE_CString("refuse"));
    ASSERT_EQ(0, requests().GroupAllocateService(&params, &refusedSecond, &packages));
    deleteAll(refusedSecond);
    ASSERT_TRUE(fake->waitForAnswersTo("GroupAllocateServiceResult", 2)) << hostLog();
    answersUpToSentinel();
    const std::vector<TepAnswer> groups = fake->answersTo("GroupAllocateServiceResult");
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(tep::ALLOCATE_NOT_BUILT, groups[1].errorCode);
    ASSERT_EQ(1u, groups[1].allocations.size());
    EXPECT_EQ(36u, groups[1].allocations[0].serviceId.size()) << groups[1].allocations[0].serviceId;
    EXPECT_EQ(0, groups[1].allocations[0].errorCode);
}

}  // namespace
