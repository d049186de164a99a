// Replay mode as a developer meets it: the sample service started with
// KELO_SERVICE_EVENT_REPLAY_LOG naming a log and no instance manager. The
// logs are written here octet by octet, independently of the system's own
// encoders: each record a 24-octet header (1, three zero octets, version 1,
// the event, the opcode, 20 plus the body's length, zlib's CRC-32 of those 20
// octets) and the request as it went over the wire (its 20-octet header and
// body).
#include "SDK/base/tests/driver/ServiceProcessSupport.h"

#include "testing/Eventually.h"
#include "testing/Regex.h"
#include "testing/SampleServiceInput.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string u32(uint32_t value) {
    std::string octets(4, '\0');
    for (int i = 0; i < 4; ++i) octets[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return octets;
}

std::string u16(uint16_t value) { return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)}; }

// A CDR text: its length with the NUL, the characters, the NUL, padded to 4.
std::string serviceReplayTestCdrText(const std::string& text) {
    std::string octets = u32(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
    while (octets.size() % 4) octets += '\0';
    return octets;
}

std::string sized(const std::string& data) { return u32(static_cast<uint32_t>(data.size())) + data; }

// One recorded request: the record header, the message header, the body.
struct Request {
    uint16_t opCode;
    std::string body;
    int32_t event = 1;
    // The message header's length, when it is to lie.
    int64_t announced = -1;
};

std::string record(const Request& request, bool goodChecksum = true) {
    const uint32_t length = request.announced >= 0 ? static_cast<uint32_t>(request.announced)
                                                   : static_cast<uint32_t>(request.body.size());
    const std::string message = std::string{1, 0} + u16(1) + u16(request.opCode) + std::string(2, '\0') + u32(length) +
                                u32(0) + u32(0) + request.body;
    std::string header = std::string{1, 0, 0, 0} + u32(1) + u32(static_cast<uint32_t>(request.event)) +
                         u32(request.opCode) + u32(static_cast<uint32_t>(20 + request.body.size()));
    uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(header.data()), 20));
    if (!goodChecksum) crc ^= 0x5a5a5a5au;
    return header + u32(crc) + message;
}

const uint32_t TIMEOUT = 30;
const Request LOAD{1, u32(TIMEOUT) + serviceReplayTestCdrText("file:///svc")};
// The service name, then 1: no application texts follow.
const Request CREATE{3, u32(TIMEOUT) + serviceReplayTestCdrText("svc") + std::string(1, '\1')};
const Request BIND{5, u32(TIMEOUT) + u32(4) + sized("common")};
Request invoke(const std::string& command) {
    return Request{7, u32(TIMEOUT) + u32(4) + u32(9) + sized(testing_util::sampleServiceInput(command))};
}
const Request INTERRUPT{8, u32(TIMEOUT) + u32(1)};
const Request UNBIND{6, u32(TIMEOUT) + u32(4)};
const Request DESTROY{4, u32(TIMEOUT)};
const Request UNLOAD{2, u32(TIMEOUT)};
const Request DEREGISTER{0, u32(TIMEOUT)};

std::string logOf(const std::vector<Request>& requests) {
    std::string octets;
    for (const Request& request : requests) octets += record(request);
    return octets;
}

// The container calls of the trace in order (first words), without the
// program's own lines.
std::vector<std::string> callsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> calls;
    for (const std::string& line : lines) {
        const std::string word = line.substr(0, line.find(' '));
        if (word != "run" && word != "initialize-driver" && word != "invoke-end" && word != "seen") calls.push_back(word);
    }
    return calls;
}

class ServiceReplayTest : public ::testing::Test {
protected:
    // Starts the sample on the log, without a port, and waits for its end.
    void replay(const std::string& logName) {
        service_.launch({}, {{"__TEP_LISTENPORT_", ""}, {"KELO_SERVICE_EVENT_REPLAY_LOG", logName}});
    }
    std::string runResult() {
        EXPECT_EQ(0, service_.wait(120000)) << service_.output();
        const std::string output = service_.output();
        const size_t at = output.find("run ended: ");
        return at == std::string::npos ? output : output.substr(at + 11, 10);
    }

    ServiceProcess service_;
};

// The whole life of a service replayed: the container sees the recorded
// calls in order, the interrupt once, and run ends with 0.
TEST_F(ServiceReplayTest, AWholeLogIsReplayedInOrder) {
    const std::string log = service_.file("whole.serl");
    testing_util::writeFile(log, logOf({LOAD, CREATE, BIND, invoke(""), INTERRUPT, UNBIND, DESTROY, UNLOAD, DEREGISTER}));
    replay(log);
    EXPECT_EQ("0x00000000", runResult());
    std::vector<std::string> calls = callsOf(service_.traceLines());
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "interruptService")) << testing::PrintToString(calls);
    calls.erase(std::remove(calls.begin(), calls.end(), "interruptService"), calls.end());
    EXPECT_EQ((std::vector<std::string>{"initialize", "loadService", "createService", "sessionEnter", "invoke",
                                        "sessionLeave", "destroyService", "unloadService", "deregister"}),
              calls);
}

// How a replay ends: the log's state, the result of run, where the
// container's calls stop.
TEST_F(ServiceReplayTest, Endings) {
    struct Case {
        const char* what;
        std::string octets;  // the log's content; "missing": no file
        std::string result;
        std::string lastCall;
        std::string warning = "";  // a WARN line the service logs
    };
    const std::string whole = record(LOAD) + record(CREATE) + record(BIND) + record(invoke("nooutput"));
    const Case cases[] = {
        {"an empty log ends at once", "", "0x00000000", "initialize"},
        {"a log cut inside the Invoke body", whole.substr(0, whole.size() - 5), "0x890088c5", "sessionEnter"},
        {"a length beyond the rest of the log",
         record(LOAD) + record(Request{3, u32(TIMEOUT) + serviceReplayTestCdrText("svc") + std::string(1, '\1'), 1, 0x3ff00000}),
         "0x890088c5", "loadService"},
        {"a length above a frame's maximum",
         record(LOAD) + record(Request{3, u32(TIMEOUT) + serviceReplayTestCdrText("svc") + std::string(1, '\1'), 1, 0xfffffff0}),
         "0x890088c5", "loadService"},
        {"a header whose CRC-32 does not match is played all the same",
         record(LOAD) + record(CREATE, false) + record(DEREGISTER), "0x00000000", "deregister",
         "WARN [^\\n]* the record header at offset " + std::to_string(record(LOAD).size()) +
             " does not match its CRC-32; the replay goes on"},
        {"a request that does not decode ends with -1",
         record(LOAD) + record(Request{3, u32(TIMEOUT) + u32(1000) + "svc"}) + record(BIND),
         "0xffffffff", "loadService"},
        {"an opcode that is no request ends with -1", record(LOAD) + record(Request{9, u32(TIMEOUT)}) + record(BIND),
         "0xffffffff", "loadService"},
        {"records after a Deregister are not played", record(LOAD) + record(DEREGISTER) + record(CREATE), "0x00000000",
         "deregister",
         "WARN [^\\n]* the records after the Deregister at offset " +
             std::to_string(record(LOAD).size() + record(DEREGISTER).size()) + " are not replayed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceProcess service;
        const std::string log = service.file("log" + std::to_string(n++));
        testing_util::writeFile(log, c.octets);
        service.launch({}, {{"__TEP_LISTENPORT_", ""}, {"KELO_SERVICE_EVENT_REPLAY_LOG", log}});
        ASSERT_EQ(0, service.wait(120000)) << service.output();
        EXPECT_NE(std::string::npos, service.output().find("run ended: " + c.result)) << service.output();
        const std::vector<std::string> calls = callsOf(service.traceLines());
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(c.lastCall, calls.back()) << testing::PrintToString(calls);
        EXPECT_EQ(c.octets, testing_util::readFile(log)) << "the log is only read";
        // The service logs as this program does (its configuration is
        // inherited): WARN and above on standard error.
        if (!c.warning.empty())
            EXPECT_TRUE(testing_util::regexSearch(service.output(), testing_util::Regex(c.warning))) << service.output();
        else
            EXPECT_EQ(std::string::npos, service.output().find("CRC-32")) << "zlib's CRC-32 is the log's";
    }
}

// A mistyped name is no replay: run fails with 0x890088dc naming the file and
// creates nothing. A blank name is live mode, which needs a port.
TEST_F(ServiceReplayTest, MissingAndBlankNames) {
    const std::string missing = service_.file("no-such.serl");
    replay(missing);
    EXPECT_EQ("0x890088dc", runResult());
    EXPECT_NE(std::string::npos, service_.output().find(missing)) << service_.output();
    EXPECT_FALSE(testing_util::fileExists(missing));

    ServiceProcess blank;
    blank.launch({}, {{"__TEP_LISTENPORT_", ""}, {"KELO_SERVICE_EVENT_REPLAY_LOG", " \t "}});
    EXPECT_EQ(2, blank.wait(120000));
    EXPECT_NE(std::string::npos, blank.output().find("initialize failed: 0x86004e9d")) << blank.output();
}

// A recorded interrupt right after an Invoke reaches interruptService while
// the Invoke still runs: the invoke waits for a file that the test makes
// only once it has seen the interrupt.
TEST_F(ServiceReplayTest, InterruptReachesTheRunningInvoke) {
    const std::string log = service_.file("interrupt.serl");
    const std::string released = service_.file("released");
    testing_util::writeFile(log, logOf({LOAD, CREATE, BIND, invoke("waitfile=" + released), INTERRUPT, UNBIND,
                                        DEREGISTER}));
    replay(log);
    ASSERT_TRUE(service_.waitForTrace("interruptService event=1,30", 120000)) << service_.output();
    // Served after the Invoke's answer, the interrupt would follow invoke-end.
    for (const std::string& line : service_.traceLines())
        EXPECT_NE(0u, line.rfind("invoke-end", 0)) << "the invoke still runs";
    testing_util::writeFile(released, "");
    EXPECT_EQ("0x00000000", runResult());
    const std::vector<std::string> calls = callsOf(service_.traceLines());
    EXPECT_EQ("deregister", calls.back());
}

}  // namespace
