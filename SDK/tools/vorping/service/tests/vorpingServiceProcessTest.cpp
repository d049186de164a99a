// The diagnostic service program in a process of its own, driven by the
// instance manager's end of the instance protocol on loopback.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "testing/ByteText.h"
#include "SDK/cpp/tests/SampleMessage.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include "SDK/cpp/Allocation.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "testing/TempDir.h"
#include "testing/TestInstanceManager.h"
#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits.h>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using testing_util::TestInstanceManager;

// The code expected for a refused input and for an interrupted task alike, so tests that need to
// tell them apart also search the error text. It is unsigned to match errorCodeOf().
const uint32_t FAILED_AT_INVOKE = 0x86004E55;

// Gives the serialized bytes of a message, as they are sent in a bind or invoke request. A failure
// is recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string bodyOf(kelo::Message& message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("vorpingServiceProcessTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

// The output body read back as the diagnostic answer; false when it does not read.
bool readOutput(const std::string& body, vorpingOutputMessage& output) {
    // A raw pointer, so it is released by hand, before the result is returned and whether or not
    // the read succeeded.
    kelo::IInputStream* stream = cpptest::inputStreamOver(body);
    const int32_t result = static_cast<kelo::ISerializeable&>(output).deserialize(stream);
    stream->Release();
    return result == 0;
}

// Gives 0 when the answer has no error record, so a test can compare with 0u without a null check.
// The cast keeps codes with the top bit set equal to their hexadecimal constants.
uint32_t errorCodeOf(const si::BasicServiceResponse& answer) {
    return answer.getError() ? static_cast<uint32_t>(answer.getError()->getCode()) : 0;
}

// Every text an error record carries, for a search.
std::string errorTextOf(const si::BasicServiceResponse& answer) {
    // The parts are joined with "|", so a searched phrase cannot match by accident across the end
    // of one part and the start of the next.
    if (!answer.getError()) return "";
    const IVorErrorInfo& error = *answer.getError();
    std::string text = std::string(error.getMessage().c_str()) + "|" + error.getDetail().c_str();
    for (const auto& argument : error.getArguments()) text += std::string("|") + argument.c_str();
    return text + "|" + testing_util::bytesOf(error.getData());
}

// The buffer is zeroed and its last byte is withheld from gethostname(), so the name is terminated
// even if it was cut.
std::string localHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// The process's user and system CPU time in milliseconds.
long cpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The program name in parentheses may itself hold spaces or brackets, so reading starts after
    // the last ')'. Skipping that and one space leaves the state, field 3, as the first word,
    // which is why the count below starts at 3.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        // Fields 14 and 15 are the user and system time in clock ticks. At 100 ticks a second, 2
        // user ticks and 1 system tick give 3 * 1000 / 100 = 30 ms.
        if (index == 14 || index == 15) ticks += std::stol(field);
        if (index == 15) break;
    }
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Gives the resident memory in kB from the VmRSS line; stol() skips the blanks after the label and
// stops at the unit. The result is -1 when there is no such line, for example because the process
// has ended.
long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The service program started against the test's instance-manager end,
// logging the API log to a file of its folder.
class ServiceProcess {
public:
    // The log configuration is written here because the process is given its path at launch, so
    // the file has to exist before start().
    ServiceProcess() {
        testing_util::writeFile(dir_.file("api.properties"),
                                "log4j.rootLogger=INFO, F\n"
                                "log4j.appender.F=org.apache.log4j.FileAppender\n"
                                "log4j.appender.F.File=" + apiLog() + "\n"
                                "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                "log4j.appender.F.layout.ConversionPattern=%p %c - %m%n\n");
    }

    // Follows the order of the protocol: launch with the manager's port in the environment, accept
    // the connection, read the registration, then create the service. Bind and invoke calls need
    // all of this done. A failed ASSERT only leaves this method, so the caller's test goes on.
    void start() {
        process_.reset(new testing_util::ChildProcess(
            {VORPING_SERVICE},
            {{"__TEP_LISTENPORT_", std::to_string(manager_.port())},
             {"KELOAPI_LOG_CONFIG_FILENAME", dir_.file("api.properties")}},
            dir_.path(), dir_.file("output")));
        ASSERT_TRUE(manager_.accept());
        si::RegisterSi registration;
        ASSERT_TRUE(manager_.readRegistration(registration));
        // Kept so that a test can compare what the service said about itself with the child
        // process the test really started.
        registeredPid_ = std::stoi(registration.getProcessId());
        TestInstanceManager::Message raw;
        si::CreateServiceRequest create("vorpingservice", 30);
        std::unique_ptr<si::BasicServiceResponse> created = manager_.call(create, si::OP_CREATE, &raw);
        ASSERT_TRUE(created);
        EXPECT_EQ(12, raw.header.getOpCode());
        EXPECT_EQ(0u, errorCodeOf(*created));
    }

    // Bind of a session with the common data body ("" for none).
    std::unique_ptr<si::BasicServiceResponse> bind(uint32_t session, const std::string& common) {
        // Stays null for an empty body, so the request then carries no common data at all rather
        // than an empty block.
        ACE_Message_Block* block = nullptr;
        if (!common.empty()) {
            block = new ACE_Message_Block(common.size() + 1);
            // copy() advances the block's write pointer, so the block's length is the size of the
            // body; the extra byte allocated is not part of it.
            block->copy(common.data(), common.size());
        }
        si::BindServiceRequest request(session, block, 30);
        TestInstanceManager::Message raw;
        std::unique_ptr<si::BasicServiceResponse> answer = manager_.call(request, si::OP_BIND, &raw);
        // The test gives up its own reference whether or not an answer came, so a failed call does
        // not leak the block.
        if (block) block->release();
        if (answer) {
            EXPECT_EQ(14, raw.header.getOpCode());
        }
        return answer;
    }

    // Sends without waiting for the answer, which lets a test interrupt a task while it runs. Each
    // successful send needs a matching readInvokeAnswer(), or the next reader would get this
    // task's answer.
    bool sendInvoke(uint32_t session, uint32_t task, const std::string& input) {
        ACE_Message_Block* block = new ACE_Message_Block(input.size() + 1);
        block->copy(input.data(), input.size());
        si::InvokeServiceRequest request(session, task, block, 30);
        const bool sent = manager_.send(request, si::OP_INVOKE);
        block->release();
        return sent;
    }

    // The answer to an invoke already sent.
    std::unique_ptr<si::BasicServiceResponse> readInvokeAnswer() {
        // Null stands for a failed read, an operation code with no response type, or a body that
        // does not unmarshal. A task that failed still gives an answer, with its error record
        // inside.
        TestInstanceManager::Message raw;
        if (!manager_.read(raw)) return nullptr;
        EXPECT_EQ(16, raw.header.getOpCode());
        std::unique_ptr<si::BasicServiceResponse> answer = si::newResponse(raw.header.getOpCode());
        if (!answer || !answer->unmarshal(raw.body.data(), raw.body.size())) return nullptr;
        return answer;
    }

    std::unique_ptr<si::BasicServiceResponse> invoke(uint32_t session, uint32_t task, const std::string& input) {
        if (!sendInvoke(session, task, input)) return nullptr;
        return readInvokeAnswer();
    }

    // The output of a task that must succeed, read back.
    void invokeOk(uint32_t task, vorpingInputMessage& input, vorpingOutputMessage& output) {
        // The session is fixed at 7, so that session must have been bound before.
        std::unique_ptr<si::BasicServiceResponse> answer = invoke(7, task, bodyOf(input));
        ASSERT_TRUE(answer);
        ASSERT_EQ(0u, errorCodeOf(*answer)) << errorTextOf(*answer);
        // The cast to the invoke response comes after the error check: only an answer without an
        // error is expected to carry an output to read.
        ASSERT_TRUE(readOutput(testing_util::bytesOf(static_cast<si::InvokeServiceResponse&>(*answer).getOutput()), output));
    }

    // Does not wait for a reply; the effect is seen in the answer to the running task. The
    // service's container acts on kinds 1 and 2.
    void interrupt(int32_t kind) {
        si::InterruptServiceRequest request(kind, 30);
        ASSERT_TRUE(manager_.send(request, si::OP_INTERRUPT));
    }

    // Ends the service as the instance manager does; it must exit 0.
    void stop() {
        // The exit status is awaited after the deregister request, so this has to be the last call
        // on the process. The child's output is shown if it ends with anything but 0.
        si::BasicServiceRequest deregister(30);
        ASSERT_TRUE(manager_.send(deregister, si::OP_DEREGISTER));
        EXPECT_EQ(0, process_->wait()) << testing_util::readFile(dir_.file("output"));
    }

    pid_t pid() const { return process_->pid(); }
    int registeredPid() const { return registeredPid_; }
    std::string apiLog() const { return dir_.file("api.log"); }

private:
    // Members are destroyed in reverse order, so the process handle goes before the manager it
    // talks to and the folder it writes in.
    testing_util::TempDir dir_;
    TestInstanceManager manager_;
    std::unique_ptr<testing_util::ChildProcess> process_;
    int registeredPid_ = 0;
};

// Starts a new service process for each test and binds session 7 without common data, so no test
// sees the tasks or interrupts of another. Tests that need another kind of bind use ServiceProcess
// directly.
class VorpingServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.start();
        std::unique_ptr<si::BasicServiceResponse> bound = service.bind(7, "");
        ASSERT_TRUE(bound);
        ASSERT_EQ(0u, errorCodeOf(*bound)) << errorTextOf(*bound);
    }

    // A plain task that must run normally: the service serves on.
    void expectServing(uint32_t task) {
        // The number serves both as the protocol's task id and as the id inside the message, so a
        // late answer to an earlier task would show up as a wrong id.
        vorpingInputMessage input(task, 0, 8, 0, false, false, 0);
        vorpingOutputMessage output;
        service.invokeOk(task, input, output);
        EXPECT_EQ(static_cast<int32_t>(task), output.getTaskId());
        EXPECT_EQ(8, output.getSize());
    }

    ServiceProcess service;
};

TEST_F(VorpingServiceProcessTest, ATaskIsAnsweredWithWhoRanItWhereAndHowLong) {
    // The client's worked example: task 5, input 4, output 16, run time 20 ms.
    vorpingInputMessage input(5, 4, 16, 20, false, false, 0x0102030405060708ull);
    // Pins the serialized size of the worked example, so a change of the message layout is noticed
    // even if both ends here change together.
    ASSERT_EQ(68u, bodyOf(input).size());
    vorpingOutputMessage output;
    // The protocol's task id is 12 while the message says 5. The output must say 5, which shows
    // that it is taken from the input and not from the task context.
    service.invokeOk(12, input, output);
    EXPECT_EQ(5, output.getTaskId());
    EXPECT_EQ(service.registeredPid(), output.getServicePid());
    EXPECT_EQ(service.pid(), output.getServicePid());
    ASSERT_NE(nullptr, output.getComputeHost());
    EXPECT_EQ(localHostName(), output.getComputeHost());
    EXPECT_GE(output.getProcessingTimeUs(), 20000.0);
    EXPECT_EQ(std::string(16, '\x64'), std::string(output.getPayload(), output.getSize()));
    // The container does not set these fields, so they must arrive as zero.
    EXPECT_EQ(0, output.getServiceInt());
    EXPECT_EQ(0u, output.getServiceUInt64());
    EXPECT_EQ(0.0, output.getServiceDouble1());
    EXPECT_EQ(0.0, output.getServiceDouble2());

    // Nothing to spend and nothing to send: an empty payload, at once.
    vorpingInputMessage nothing(6, 0, 0, 0, false, false, 0);
    vorpingOutputMessage empty;
    service.invokeOk(13, nothing, empty);
    EXPECT_EQ(6, empty.getTaskId());
    EXPECT_EQ(0, empty.getSize());
    EXPECT_LT(empty.getProcessingTimeUs(), 5000.0);
    service.stop();
}

// Each refused task is followed by a plain one, so a refusal that damaged the service would be
// seen at once. The sizes and times tried lie just outside the range: -1 below it, and 300,000,001
// bytes or one millisecond more than a day above it.
TEST_F(VorpingServiceProcessTest, LimitsAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        int32_t outputSize;
        int32_t runTimeMs;
        const char* named;
    } cases[] = {
        {300000001, 0, "output size 300000001"},
        {-1, 0, "output size -1"},
        {0, -1, "run time -1"},
        {0, 86400001, "run time 86400001"},
    };
    const long residentBefore = residentKb(service.pid());
    uint32_t task = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        vorpingInputMessage input(1, 0, c.outputSize, c.runTimeMs, false, false, 0);
        // Task ids go up for refused and plain tasks alike: the first case uses 21 and 22, the
        // last 27 and 28.
        std::unique_ptr<si::BasicServiceResponse> answer = service.invoke(7, ++task, bodyOf(input));
        ASSERT_TRUE(answer);
        EXPECT_EQ(FAILED_AT_INVOKE, errorCodeOf(*answer));
        EXPECT_NE(std::string::npos, errorTextOf(*answer).find(c.named)) << errorTextOf(*answer);
        expectServing(++task);
    }
    // 300,000,001 bytes would be near 293,000 kB.
    EXPECT_LT(residentKb(service.pid()) - residentBefore, 100000);

    // An input cut short does not read: an error answer, and the service serves on.
    vorpingInputMessage whole(1, 64, 8, 0, false, false, 0);
    // The first 30 bytes are fewer than the 64-byte payload alone, so the input cannot be
    // complete. Only a nonzero code is required here, as reading fails before the container's own
    // limits are checked.
    std::unique_ptr<si::BasicServiceResponse> cut = service.invoke(7, 40, bodyOf(whole).substr(0, 30));
    ASSERT_TRUE(cut);
    EXPECT_NE(0u, errorCodeOf(*cut));
    expectServing(41);
    service.stop();
}

TEST_F(VorpingServiceProcessTest, TheRunTimeIsSpentOnTheCpuOnlyWhenAsked) {
    // A busy loop of one second gets several ticks of CPU even on a machine
    // crowded four to a core (seen: 60 ms at a load of 50 on 13 cores); a
    // sleeping task costs next to nothing (the clock counts in ticks of 10 ms).
    struct Case {
        bool consumeCpu;
        long atLeastMs;
        long belowMs;
    } cases[] = {
        {true, 30, LONG_MAX},
        {false, 0, 50},
    };
    uint32_t task = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consumeCpu ? "on the CPU" : "asleep");
        vorpingInputMessage input(1, 0, 0, 1000, c.consumeCpu, false, 0);
        vorpingOutputMessage output;
        // Only the difference counts, which leaves out the CPU time the process used for starting
        // and for earlier tasks.
        const long before = cpuMs(service.pid());
        service.invokeOk(++task, input, output);
        const long spent = cpuMs(service.pid()) - before;
        EXPECT_GE(spent, c.atLeastMs);
        EXPECT_LT(spent, c.belowMs);
        // Holds for both cases: 1000 ms is 1,000,000 us of elapsed time, whether it was spent
        // spinning or sleeping.
        EXPECT_GE(output.getProcessingTimeUs(), 1000000.0);
    }
    service.stop();
}

TEST_F(VorpingServiceProcessTest, TaskInformationIsLoggedOnlyWhenAsked) {
    vorpingInputMessage quiet(1, 0, 0, 0, false, false, 0);
    vorpingInputMessage logged(2, 10, 20, 0, false, true, 0);
    vorpingOutputMessage output;
    service.invokeOk(11, quiet, output);
    service.invokeOk(12, logged, output);
    // Counts only lines that begin with the INFO level and the service's own logger name, so text
    // logged by other parts of the API is left out. The file is read anew on each call because the
    // service may still be writing it.
    auto linesNaming = [&](const std::string& text) {
        std::istringstream log(testing_util::readFile(service.apiLog()));
        int count = 0;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("INFO vorping.service - ", 0) == 0 && line.find(text) != std::string::npos) ++count;
        return count;
    };
    ASSERT_TRUE(testing_util::eventually([&] { return linesNaming("task 12") == 1; }))
        << testing_util::readFile(service.apiLog());
    // The searched text stops before the processing time, which differs from run to run. The task
    // is named by the protocol's id 12, not by the 2 inside the message.
    EXPECT_EQ(1, linesNaming("session 7 task 12: input 10 bytes, output 20 bytes, run time 0 ms, consumeCpu 0"));
    // Checked after the line for task 12 has been seen. Task 11 ran earlier, so a line for it
    // would already be in the file.
    EXPECT_EQ(0, linesNaming("task 11"));
    service.stop();
}

TEST_F(VorpingServiceProcessTest, AnInterruptEndsARunningTaskAndTheNextOneRunsNormally) {
    vorpingInputMessage longTask(1, 0, 0, 10000, false, false, 0);
    ASSERT_TRUE(service.sendInvoke(7, 12, bodyOf(longTask)));
    // Gives the task time to start, so that the interrupt meets it while its run time is being
    // spent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken before the interrupt is sent, so the measured time includes its delivery as well as
    // the task's reaction.
    const auto interruptedAt = std::chrono::steady_clock::now();
    service.interrupt(1);
    std::unique_ptr<si::BasicServiceResponse> answer = service.readInvokeAnswer();
    const auto answeredAfter = std::chrono::steady_clock::now() - interruptedAt;
    ASSERT_TRUE(answer);
    EXPECT_EQ(FAILED_AT_INVOKE, errorCodeOf(*answer));
    EXPECT_NE(std::string::npos, errorTextOf(*answer).find("Task interrupted")) << errorTextOf(*answer);
    // Checked every 10 ms; the bound leaves room for a loaded machine and
    // stays far below the task's 10 s.
    EXPECT_LT(answeredAfter, std::chrono::seconds(3));

    // The run time of 20 ms matters: a task with run time 0 never looks for an interrupt and would
    // pass even if the old one were still pending.
    vorpingInputMessage next(2, 0, 4, 20, false, false, 0);
    vorpingOutputMessage output;
    service.invokeOk(13, next, output);
    EXPECT_EQ(2, output.getTaskId());
    EXPECT_GE(output.getProcessingTimeUs(), 20000.0);
    service.stop();
}

// Starts its own process because the fixture would already have bound session 7 without common
// data.
TEST(VorpingServiceCommonDataTest, DiagnosticCommonDataIsReadAndAnyOtherIsRefused) {
    ServiceProcess service;
    service.start();
    vorpingCommonData common(1000);
    std::unique_ptr<si::BasicServiceResponse> bound = service.bind(7, bodyOf(common));
    ASSERT_TRUE(bound);
    EXPECT_EQ(0u, errorCodeOf(*bound)) << errorTextOf(*bound);

    // A well-formed message of another type: the bytes are valid, but they do not read as
    // diagnostic common data, so the bind must fail.
    SampleMessage other(1, "not diagnostic", true, 2);
    std::unique_ptr<si::BasicServiceResponse> refused = service.bind(8, bodyOf(other));
    ASSERT_TRUE(refused);
    EXPECT_NE(0u, errorCodeOf(*refused));

    // The process serves on.
    std::unique_ptr<si::BasicServiceResponse> again = service.bind(9, bodyOf(common));
    ASSERT_TRUE(again);
    EXPECT_EQ(0u, errorCodeOf(*again)) << errorTextOf(*again);
    vorpingInputMessage input(3, 0, 2, 0, false, false, 0);
    vorpingOutputMessage output;
    // Runs in session 7, bound before the refusal, so the refused session 8 has not disturbed a
    // session that was already there.
    service.invokeOk(14, input, output);
    EXPECT_EQ(3, output.getTaskId());
    service.stop();
}

TEST(VorpingServiceStartTest, AServiceThatCannotReachItsInstanceManagerSaysWhyAndEnds) {
    // Nothing listens on the port: the container's run fails.
    testing_util::TempDir dir;
    testing_util::ChildProcess service(
        {VORPING_SERVICE},
        {{"__TEP_LISTENPORT_", std::to_string(testing_util::freeLoopbackPort())},
         {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}},
        dir.path(), dir.file("output"));
    // wait() returning at all shows that the service gives up instead of trying for ever.
    EXPECT_EQ(1, service.wait());
    EXPECT_NE("", testing_util::readFile(dir.file("output")));
}

}  // namespace
