// The service driver in a real service process (the sample service) against
// the test's end of the instance protocol on a loopback socket.
#include "SDK/base/tests/driver/ServiceProcessSupport.h"

#include "testing/ByteText.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "interfaces/tests/SiTestBytes.h"
#include "base/VorErrorInfo.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using sitest::hex;
using sitest::octets;
using testing_util::sampleServiceInput;
using testing_util::TestInstanceManager;

namespace {

// The trace and output checks spell the same number as text, in lower case: run 0x86004e39.
const uint32_t NO_INTERFACE = 0x86004E39;
const uint32_t SERVICE_ENDED = 0x86004EAE;

// A CDR string as it lies in a body: length with the zero, text, zero.
std::string serviceDriverProcessTestCdrText(const std::string& text) {
    std::string out;
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    // Low octet first: "abc" has length 4 with its zero and becomes 04 00 00 00 61 62 63 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xff);
    return out + text + '\0';
}

// Four octets, low one first: 12 gives 0c 00 00 00.
std::string ulong(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// The body a CDR string leaves: padded to 4 from the body's start.
std::string padded(const std::string& body) { return body + std::string((4 - body.size() % 4) % 4, '\0'); }

bool hasLine(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 can match at the line's start only, so this is a prefix test that does
    // not search the rest of the line.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// The position of the first line starting with the text; -1 when none.
int lineOf(const std::vector<std::string>& lines, const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    // The result is signed so that "not found" differs from position 0; callers that use it as an
    // index rely on the line being there.
    return -1;
}

// Both cases fail before there is a connection to a manager, so the test judges by the exit status
// and the printed text alone. The code and its explanation are looked for separately, which leaves
// the wording between them free.
TEST(ServiceDriverProcessTest, StartUpFailuresAsANewUserMeetsThem) {
    struct Case {
        const char* name;
        bool withPort;
        const char* code;
        const char* text;
    } cases[] = {
        {"no port and no replay log", false, "0x86004e9d", "The communication port to the Middleware is undefined"},
        {"nothing listens at the port", true, "0x86004e6b", "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service;
        std::map<std::string, std::string> env{{"__TEP_LISTENPORT_", ""}, {"KELO_SERVICE_EVENT_REPLAY_LOG", ""}};
        // The port was free when asked for and the test opens no listener on it, so the connection
        // attempt is refused.
        if (c.withPort) env["__TEP_LISTENPORT_"] = std::to_string(testing_util::freeLoopbackPort());
        service.launch({}, env);
        // A failed start exits with 2; the tests where the driver connects and its run then ends
        // expect 0.
        EXPECT_EQ(2, service.wait());
        EXPECT_NE(std::string::npos, service.output().find(std::string("initialize failed: ") + c.code))
            << service.output();
        EXPECT_NE(std::string::npos, service.output().find(c.text)) << service.output();
    }
}

// Compares the frame octet by octet as well as decoded. A mistake made alike in the encoder and
// the decoder would pass a decoded comparison but not this one.
TEST(ServiceDriverProcessTest, RegistrationIsTheFirstFrame) {
    ServiceProcess service;
    service.launch({}, {{"__TEP_LISTENPORT_", std::to_string(service.manager().port())}});
    ASSERT_TRUE(service.manager().accept());
    // Receives the undecoded header and body beside the decoded registration.
    TestInstanceManager::Message frame;
    si::RegisterSi registration;
    ASSERT_TRUE(service.manager().readRegistration(registration, &frame));
    const std::string& header = frame.headerOctets;
    ASSERT_EQ(20u, header.size());
    // Octets 1, 6 and 7 are padding.
    EXPECT_EQ("01", hex(header.substr(0, 1)));
    // Octets 4 and 5 hold the opcode, low octet first, here 9. The hand-written frames further
    // down put their opcodes in the same place.
    EXPECT_EQ(hex(octets("0100 0900")), hex(header.substr(2, 4)));
    // The length counts the body alone, without the 20 header octets.
    EXPECT_EQ(hex(ulong(static_cast<uint32_t>(frame.body.size()))), hex(header.substr(8, 4)));
    EXPECT_EQ(hex(octets("00000000 00000000")), hex(header.substr(12, 8)));

    const std::string pid = registration.getProcessId();
    EXPECT_EQ(service.pid(), std::stol(pid));
    // The service registers under its process id: both fields carry the same text.
    EXPECT_EQ(registration.getInstanceId(), pid);
    // Each text is padded before the next number starts. A pid of four digits takes 4 + 5 = 9
    // octets, padded to 12; the second copy ends at 21, padded to 24.
    const std::string texts = padded(padded(serviceDriverProcessTestCdrText(pid)) + serviceDriverProcessTestCdrText(pid));
    // The last number, 08000000, is the length of the text after it: seven letters and the zero.
    const std::string expected = texts + octets("04000000 00000000 00000000 08000000") + "Voralis" + '\0';
    EXPECT_EQ(hex(expected), hex(frame.body));
    service.manager().closeConnection();
    // Losing the manager is an ordinary end for the service process, so the status is 0.
    EXPECT_EQ(0, service.wait());
}

// One service goes through create, bind, three invokes, destroy, unbind and load. The answers are
// checked on the way, and the container's trace is compared as a whole at the end, so an extra,
// missing or reordered callback fails the test.
TEST(ServiceDriverProcessTest, ConversationAnswersWithIdsErrorsControlCodesAndOutput) {
    ServiceProcess service;
    ASSERT_TRUE(service.start());
    std::unique_ptr<si::BasicServiceResponse> created = service.create();
    ASSERT_TRUE(created);
    EXPECT_EQ(0u, errorCodeOf(*created));
    std::unique_ptr<si::BasicServiceResponse> bound = service.bind(7, "abc");
    ASSERT_TRUE(bound);
    EXPECT_EQ(7u, static_cast<si::ServiceSessionResponse&>(*bound).getSessionId());

    const std::string input = sampleServiceInput("code=3");
    TestInstanceManager::Message raw;
    // This overload hands back the raw message, so the body can be compared with octets built by
    // hand.
    ASSERT_TRUE(service.invoke(7, 12, input, &raw));
    EXPECT_EQ(si::OP_INVOKE_RESPONSE, raw.header.getOpCode());
    const std::string id = created->getInstanceId();
    // After the instance id comes a zero number, then control code 3 from "code=3", session 7 and
    // task 12 (0c), then the output's length and the output, which repeats the input.
    const std::string expected = padded(serviceDriverProcessTestCdrText(id)) + octets("00000000 03000000 07000000 0c000000") +
                                 ulong(static_cast<uint32_t>(input.size())) + input;
    EXPECT_EQ(hex(expected), hex(raw.body));

    // The next call starts from control code 0; a call that sets no output answers with none.
    std::unique_ptr<si::BasicServiceResponse> again = service.invoke(7, 13, sampleServiceInput(""));
    ASSERT_TRUE(again);
    // The call before left control code 3; a value kept between calls would show up here.
    EXPECT_EQ(0, again->getControlCode());
    EXPECT_EQ(sampleServiceInput(""), octetsOf(static_cast<si::InvokeServiceResponse&>(*again).getOutput()));
    std::unique_ptr<si::BasicServiceResponse> none = service.invoke(7, 14, sampleServiceInput("nooutput"));
    ASSERT_TRUE(none);
    EXPECT_EQ("<none>", octetsOf(static_cast<si::InvokeServiceResponse&>(*none).getOutput()));

    // Destroy goes out before unbind on purpose of the trace below: destroyService must come
    // before sessionLeave, and the service must still answer unbind and load afterwards.
    si::BasicServiceRequest destroy(30);
    std::unique_ptr<si::BasicServiceResponse> destroyed = service.manager().call(destroy, si::OP_DESTROY);
    ASSERT_TRUE(destroyed);
    si::UnbindServiceRequest unbind(7, 30);
    ASSERT_TRUE(service.manager().call(unbind, si::OP_UNBIND));
    si::LoadServiceRequest load("file:///pkg", 30);
    ASSERT_TRUE(service.manager().call(load, si::OP_LOAD));

    const std::vector<std::string> lines = service.traceLines();
    const std::vector<std::string> expectedLines{"initialize event=0,0",
                                                 "createService svc app consumer /deploy /logs event=0,0",
                                                 "sessionEnter 7 common=2 updated=0 event=0,0",
                                                 "invoke 7 12 event=0,0",
                                                 "invoke-end 7 12 event=0,0",
                                                 "invoke 7 13 event=0,0",
                                                 "invoke-end 7 13 event=0,0",
                                                 "invoke 7 14 event=0,0",
                                                 "invoke-end 7 14 event=0,0",
                                                 "destroyService event=0,0",
                                                 "sessionLeave 7 common=2 updated=0 event=0,0",
                                                 "loadService file:///pkg event=0,0"};
    EXPECT_EQ(expectedLines, lines);
}

// The first create carries the texts and the second does not. Sending them in this order also
// shows that nothing of the first request is left in the second callback.
TEST(ServiceDriverProcessTest, CreateWithoutApplicationTextsLeavesThemUnset) {
    ServiceProcess service;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.create(true));
    ASSERT_TRUE(service.create(false));
    const std::vector<std::string> lines = service.traceLines();
    // One initialize line and two createService lines; the last one, at index 2, belongs to the
    // request without texts.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("createService svc (null) (null) (null) (null) event=0,0", lines[2]);
}

// Four ways to end a connection, each expected to leave the same trail: the service closes its
// end, exits with 0, and writes deregister and then the result of run as its last two lines.
TEST(ServiceDriverProcessTest, EndingsAlwaysDeregisterBeforeRunReturns) {
    struct Case {
        const char* name;
        // What the manager's end does once the service runs.
        void (*act)(ServiceProcess&);
    } cases[] = {
        {"deregister",
         [](ServiceProcess& s) {
             si::BasicServiceRequest deregister(30);
             // ASSERT inside these functions returns from the function only; the checks in the
             // loop below still run after it fails.
             ASSERT_TRUE(s.manager().send(deregister, si::OP_DEREGISTER));
         }},
        {"an answer sent to the service",
         [](ServiceProcess& s) {
             // A response travelling towards the service is a message of the wrong direction,
             // which ends the connection just as an unknown opcode does.
             si::BasicServiceResponse answer("x", nullptr, 0);
             ASSERT_TRUE(s.manager().send(answer, si::OP_INVOKE_RESPONSE));
         }},
        {"an opCode no message has",
         [](ServiceProcess& s) { ASSERT_TRUE(s.manager().sendRaw(octets("01 00 0100 6300 0000 00000000 00000000 00000000"))); }},
        {"the manager closes during a long invoke",
         [](ServiceProcess& s) {
             ASSERT_TRUE(s.create());
             ASSERT_TRUE(s.bind(7, "abc"));
             // The call lasts two seconds, long enough for the connection to close while the
             // container is still inside invoke.
             ACE_Message_Block* input = blockOf(sampleServiceInput("sleep=2000"));
             si::InvokeServiceRequest sleeping(7, 12, input, 30);
             ASSERT_TRUE(s.manager().send(sleeping, si::OP_INVOKE));
             // Gives up the test's own reference to the block once the request has been sent.
             input->release();
             // Without this wait the close could overtake the invoke, and the case would no longer
             // test a running call.
             ASSERT_TRUE(s.waitForTrace("invoke 7 12"));
             s.manager().closeConnection();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service;
        ASSERT_TRUE(service.start());
        c.act(service);
        // No answer comes; the service closes its end.
        EXPECT_TRUE(service.manager().waitForClose());
        EXPECT_EQ(0, service.wait());
        const std::vector<std::string> lines = service.traceLines();
        // Guards the index size() - 2 below.
        ASSERT_GE(lines.size(), 2u);
        // Ten letters are the word itself; what follows it on the trace line is not compared.
        EXPECT_EQ("deregister", lines[lines.size() - 2].substr(0, 10));
        EXPECT_EQ("run 0x86004eae", lines.back());
        EXPECT_NE(std::string::npos, service.output().find("The service instance manager exited.")) << service.output();
        const int end = lineOf(lines, "invoke-end");
        // The blank after "invoke" keeps invoke-end lines from matching. Just the long-invoke case
        // has such a line; the other cases skip this part.
        if (lineOf(lines, "invoke ") >= 0) {
            // The running call ended before the container was deregistered.
            EXPECT_GE(end, 0);
            EXPECT_LT(end, lineOf(lines, "deregister"));
        }
    }
}

// Each case binds session 7 with "abc" and sends one update numbered 3. A refused update must
// still be answered, with its error code, and must not reach the container.
TEST(ServiceDriverProcessTest, UpdatesAndRefusedInterfaceChecks) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        uint32_t updateSession;
        // An empty text means the update is sent without a data block. The replaced case uses
        // "newer" because its length differs from that of "abc": the trace then shows common=4
        // where the old data gives common=2.
        const char* data;
        uint32_t expectedCode;
        const char* expectedLine;   // the update's trace line; null when there is none
    } cases[] = {
        {"unversioned container", {"--unversioned"}, 7, "new", NO_INTERFACE, nullptr},
        {"another session than the bound one", {}, 8, "new", 0x86004E99, nullptr},
        {"common data replaced", {}, 7, "newer", 0, "sessionUpdate 7 common=4 updated=1"},
        {"update without data", {}, 7, "", 0, "sessionUpdate 7 common=2 updated=0"},
        // Checks: 1 at the start, 2 Create, 3 Bind, 4 the update.
        {"check refused before the update", {"--refuse-check", "4"}, 7, "new", NO_INTERFACE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service;
        ASSERT_TRUE(service.start(c.options));
        ASSERT_TRUE(service.create());
        ASSERT_TRUE(service.bind(7, "abc"));
        ACE_Message_Block* data = *c.data ? blockOf(c.data) : nullptr;
        // In the case that names session 8 the answer must still end with 7, the session that was
        // bound.
        si::UpdateSessionRequest update(c.updateSession, 3, data, 30);
        TestInstanceManager::Message raw;
        std::unique_ptr<si::BasicServiceResponse> answer = service.manager().call(update, si::OP_UPDATE_SESSION, &raw);
        if (data) data->release();
        ASSERT_TRUE(answer);
        EXPECT_EQ(si::OP_UPDATE_SESSION_RESPONSE, raw.header.getOpCode());
        EXPECT_EQ(c.expectedCode, errorCodeOf(*answer));
        // The answer ends with the bound session and the update's number.
        EXPECT_EQ(hex(octets("07000000 03000000")), hex(raw.body.substr(raw.body.size() - 8)));
        const std::vector<std::string> lines = service.traceLines();
        if (c.expectedLine) {
            EXPECT_TRUE(hasLine(lines, c.expectedLine)) << lines.back();
        } else {
            // For a refused update the code in the answer is not enough: the callback must not
            // have happened either.
            EXPECT_FALSE(hasLine(lines, "sessionUpdate"));
        }
        // Picks the unversioned container, whose option list has one entry. The refused check
        // gives the same code but has two entries, the option and its number.
        if (c.expectedCode == NO_INTERFACE && c.options.size() == 1) {
            ASSERT_TRUE(answer->getError());
            EXPECT_NE(std::string::npos,
                      std::string(answer->getError()->getArguments().front().c_str()).find("IVersionedServiceContainer"));
        }
    }
}

// A refused check must not spoil the driver for later requests: the create fails and its callback
// is left out, yet the bind that follows succeeds and reaches the container.
TEST(ServiceDriverProcessTest, RefusedCheckFailsThatCallOnly) {
    ServiceProcess service;
    // Check 2 is the Create's.
    ASSERT_TRUE(service.start({"--refuse-check", "2"}));
    std::unique_ptr<si::BasicServiceResponse> created = service.create();
    ASSERT_TRUE(created);
    EXPECT_EQ(NO_INTERFACE, errorCodeOf(*created));
    std::unique_ptr<si::BasicServiceResponse> bound = service.bind(7, "abc");
    ASSERT_TRUE(bound);
    // The bind makes check 3 of its own, which is not refused.
    EXPECT_EQ(0u, errorCodeOf(*bound));
    const std::vector<std::string> lines = service.traceLines();
    EXPECT_FALSE(hasLine(lines, "createService"));
    EXPECT_TRUE(hasLine(lines, "sessionEnter 7"));
}

TEST(ServiceDriverProcessTest, RefusedCheckAtTheStartEndsRun) {
    ServiceProcess service;
    // The connection is accepted but no registration is awaited, since run ends at its first
    // check.
    service.launch({"--refuse-check", "1"}, {{"__TEP_LISTENPORT_", std::to_string(service.manager().port())}});
    ASSERT_TRUE(service.manager().accept());
    EXPECT_EQ(0, service.wait());
    EXPECT_EQ("run 0x86004e39", service.traceLines().back());
    EXPECT_NE(std::string::npos, service.output().find("Interface not supported - IVersionedServiceContainer"))
        << service.output();
    // The refusal comes before the container's first callback.
    EXPECT_FALSE(hasLine(service.traceLines(), "initialize"));
}

// One service takes all the cases in turn, so the order counts: "result=5" follows a failure with
// texts, and its own record must hold none of them.
TEST(ServiceDriverProcessTest, ContainerResultsBecomeErrorRecords) {
    struct Case {
        const char* command;
        uint32_t code;
        // A code alone does not withhold the output: result 5 is answered with both an error and
        // the output, whereas 0x86001234 is answered without output. The result 0x01000000 is not
        // zero, yet it counts as success.
        bool withOutput;
        bool withTexts;
    } cases[] = {
        {"result=0x86001234", 0x86001234, false, true},
        {"result=5", 5, true, false},
        {"result=0", 0, true, false},
        {"result=0x01000000", 0, true, false},
    };
    ServiceProcess service;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.create());
    ASSERT_TRUE(service.bind(7, "abc"));
    uint32_t task = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string input = sampleServiceInput(c.command);
        // The task number rises before use, so the cases run as tasks 21 to 24.
        std::unique_ptr<si::BasicServiceResponse> answer = service.invoke(7, ++task, input);
        ASSERT_TRUE(answer);
        EXPECT_EQ(c.code, errorCodeOf(*answer));
        EXPECT_EQ(c.withOutput ? input : "<none>",
                  octetsOf(static_cast<si::InvokeServiceResponse&>(*answer).getOutput()));
        // The lines below dereference the error record; cases that expect code 0 stop here.
        if (!c.code) continue;
        const IVorErrorInfo& error = *answer->getError();
        if (c.withTexts) {
            // The single argument is the text the service gave with its failure, and the location
            // names the source file it came from.
            ASSERT_EQ(1u, error.getArguments().size());
            EXPECT_STREQ("The sample service was asked to fail", error.getArguments().front().c_str());
            EXPECT_NE(std::string::npos, std::string(error.getLocation().c_str()).find("SampleService.cpp"));
        } else {
            // A bare code gives a record whose texts are empty.
            EXPECT_TRUE(error.getArguments().empty());
            EXPECT_STREQ("", error.getLocation().c_str());
            EXPECT_STREQ("", error.getDetail().c_str());
            EXPECT_STREQ("", error.getName().c_str());
        }
    }
    // An invoke without input: the service's read fails and its answer says why.
    std::unique_ptr<si::BasicServiceResponse> noInput = service.invoke(7, 40, "");
    ASSERT_TRUE(noInput);
    EXPECT_EQ(0x86004E92, errorCodeOf(*noInput));
}

// An interrupt sent while invoke runs must become visible to that call, and must be gone for the
// next one. The second round sends event 3 as well, which takes the first event back before the
// call ends.
TEST(ServiceDriverProcessTest, InterruptsReachTheContainerDuringACall) {
    for (const bool clearWithThree : {false, true}) {
        SCOPED_TRACE(clearWithThree ? "event 3 clears" : "event stays for the call");
        ServiceProcess service;
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.create());
        ASSERT_TRUE(service.bind(7, "abc"));
        // The call goes on until this file exists, so the test decides when it ends and needs no
        // fixed delays.
        const std::string go = service.file("go");
        ACE_Message_Block* input = blockOf(sampleServiceInput("waitfile=" + go));
        si::InvokeServiceRequest waiting(7, 12, input, 30);
        ASSERT_TRUE(service.manager().send(waiting, si::OP_INVOKE));
        input->release();
        // The call has looked once and found no event. From here on the interrupt surely meets a
        // running call.
        ASSERT_TRUE(service.waitForTrace("seen event=0,0"));
        // The two numbers come back in the trace as event=1,30.
        si::InterruptServiceRequest kill(1, 30);
        ASSERT_TRUE(service.manager().send(kill, si::OP_INTERRUPT));
        ASSERT_TRUE(service.waitForTrace("interruptService event=1,30"));
        // The callback seeing the event is not enough; the running invoke has to see it too.
        ASSERT_TRUE(service.waitForTrace("seen event=1,30"));
        if (clearWithThree) {
            si::InterruptServiceRequest other(3, 0);
            ASSERT_TRUE(service.manager().send(other, si::OP_INTERRUPT));
            // The event goes back to none while the call still runs.
            ASSERT_TRUE(testing_util::eventually([&] {
                const std::vector<std::string> lines = service.traceLines();
                // The same "seen event=0,0" line was also written before the interrupt, so it has
                // to be the last line now, with an event=1,30 line present before it.
                return lines.back() == "seen event=0,0" && lineOf(lines, "seen event=1,30") >= 0;
            }));
        }
        testing_util::writeFile(go, "");
        TestInstanceManager::Message raw;
        ASSERT_TRUE(service.manager().read(raw));
        // The next message read is the invoke's answer, so neither interrupt was answered with a
        // message of its own.
        EXPECT_EQ(si::OP_INVOKE_RESPONSE, raw.header.getOpCode());
        ASSERT_TRUE(service.invoke(7, 13, sampleServiceInput("")));
        const std::vector<std::string> lines = service.traceLines();
        EXPECT_EQ(clearWithThree ? "invoke-end 7 12 event=0,0" : "invoke-end 7 12 event=1,30",
                  lines[lineOf(lines, "invoke-end 7 12")]);
        // The next callback sees no interrupt; an interrupt without a call reaches the container too.
        EXPECT_EQ("invoke 7 13 event=0,0", lines[lineOf(lines, "invoke 7 13")]);
        // The count is 1 in the second round too: event 3 changes what the call sees without a
        // second interruptService callback.
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("interruptService", 0) == 0; }));
    }
}

// Takes the two extremes on one connection: a frame with a header and no body, then a body of more
// than 25 MiB.
TEST(ServiceDriverProcessTest, FrameSizes) {
    ServiceProcess service;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.create());
    ASSERT_TRUE(service.bind(7, "abc"));
    // A request whose header announces no body is decoded from none (the timeout keeps 0).
    ASSERT_TRUE(service.manager().sendRaw(octets("01 00 0100 0200 0000 00000000 00000000 00000000")));
    TestInstanceManager::Message raw;
    ASSERT_TRUE(service.manager().read(raw));
    EXPECT_EQ(si::OP_UNLOAD_RESPONSE, raw.header.getOpCode());
    // 25 MiB in and out, more than one slice each way.
    std::string payload(25u << 20, '\0');
    // i * 7 alone repeats every 256 octets, so a slice put in the wrong place could go unnoticed.
    // Adding i >> 16 shifts the pattern by one for each 64 KiB: octet 0 is 0, octet 65536 is 1.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + (i >> 16));
    const std::string input = sampleServiceInput("", payload);
    std::unique_ptr<si::BasicServiceResponse> answer = service.invoke(7, 12, input);
    ASSERT_TRUE(answer);
    const std::string output = octetsOf(static_cast<si::InvokeServiceResponse&>(*answer).getOutput());
    ASSERT_EQ(input.size(), output.size());
    // Compared as a truth value, so that a failure does not print both 25 MiB strings.
    EXPECT_TRUE(input == output);
}

TEST(ServiceDriverProcessTest, FramesThatEndTheConnection) {
    struct Case {
        const char* name;
        // Sent as it stands, with no encoder between. The first case announces 0xFFFFFFF0 octets.
        // The second announces 0x15 = 21, which is right for four numbers and "hello" (16 + 5);
        // just the count E8030000 inside it, 1000, goes past the end.
        std::string frame;
    } cases[] = {
        // Nothing is allocated for the length: the connection ends at once.
        {"length above the frame maximum", octets("01 00 0100 0700 0000 F0FFFFFF 00000000 00000000")},
        // The input's count claims 1000 octets where the body has 5.
        {"count beyond the body",
         octets("01 00 0100 0700 0000 15000000 00000000 00000000") +
             octets("1E000000 07000000 0C000000 E8030000") + "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service;
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.manager().sendRaw(c.frame));
        EXPECT_TRUE(service.manager().waitForClose());
        EXPECT_EQ(0, service.wait());
        // A malformed frame ends run with the same result as a manager that goes away.
        EXPECT_EQ("run 0x86004eae", service.traceLines().back());
        // The prefix covers invoke-end too: the container saw nothing of the request.
        EXPECT_FALSE(hasLine(service.traceLines(), "invoke"));
    }
}

// The service is told to start children and then to exit with status 7 from inside the call. The
// children outlive it and are ended by the test.
TEST(ServiceDriverProcessTest, ExitAndChildrenOnRequest) {
    ServiceProcess service;
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.create());
    ASSERT_TRUE(service.bind(7, "abc"));
    ACE_Message_Block* input = blockOf(sampleServiceInput("spawn exit=7"));
    si::InvokeServiceRequest request(7, 12, input, 30);
    // Sent without reading an answer, as the process is to exit during the call.
    ASSERT_TRUE(service.manager().send(request, si::OP_INVOKE));
    input->release();
    EXPECT_EQ(7, service.wait());
    // A socket stays open while any process holds a descriptor for it, so the close is seen here
    // only if the children, still running, do not hold the connection.
    EXPECT_TRUE(service.manager().waitForClose());
    // Polled, since the children's lines may be written after the service itself has gone.
    ASSERT_TRUE(testing_util::eventually([&] {
        const std::vector<std::string> lines = service.traceLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("held ", 0) == 0; }) == 2;
    }));
    for (const std::string& line : service.traceLines()) {
        if (line.rfind("held ", 0) != 0) continue;
        // Skips the five characters of "held " to reach the process id.
        const pid_t pid = static_cast<pid_t>(std::stol(line.substr(5)));
        EXPECT_TRUE(testing_util::processRuns(pid));
        // The service that started these children has exited, so the test ends them itself rather
        // than leave them running.
        kill(pid, SIGKILL);
    }
}

}  // namespace
