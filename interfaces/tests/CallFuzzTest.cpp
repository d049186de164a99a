// A malformed peer message never crashes a process: valid call bodies are
// mutated at random (bounded, with fixed seeds) and delivered to a stub as
// the channel delivers them; every call must be read, dispatched or refused
// cleanly, and everything it read must be freed. Run under a memory checker
// to see reads past the body and leaks.
#include "interfaces/tests/CallFuzz.h"
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/core/Channel.h"
#include "messaging/calls/Stub.h"
#include "interfaces/tests/TestServers.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include <random>
#include <string>
#include <vector>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::CounterServer;
using interfacetest::EchoServer;
using interfacetest::mutate;

const int MUTATIONS_PER_BODY = 3000;

struct Sample {
    std::string type;
    std::string body;
};

std::vector<Sample> samples() {
    const TestCallBack handle{1, 2};
    const ACE_CString reason("a reason");
    VorErrorInfo error(-7, "f.cpp:3", "detail", "name", vor::ArgList{"x", "yy"});
    ACE_Message_Block data(5);
    data.copy("bytes", 5);
    error.setData(&data);
    error.setMessage("message");
    const TestPoint point{3, "label"};
    const uint32_t sequence = 9;
    TestToken token;
    token.text = "token";
    ITestEcho::ping_Call ping;
    ping.marshal();
    ITestCounter::reset_Call reset;
    reset.marshal();
    return {
        {"ITestEcho::say", bodyOf(ITestEcho::say_Call("some text", 7))},
        {"ITestEcho::ping", bodyOf(ping)},
        {"ITestEcho::report", bodyOf(ITestEcho::report_Call(&handle, &reason, &error, &data))},
        {"ITestEcho::measure",
         bodyOf(ITestEcho::measure_Call(int16_t(-1), uint16_t(2), uint32_t(3), point, &sequence))},
        {"ITestEcho::hold", bodyOf(ITestEcho::hold_Call(&token, &token, 5))},
        {"ITestCounter::add", bodyOf(ITestCounter::add_Call(uint32_t(4)))},
        {"ITestCounter::reset", bodyOf(reset)},
    };
}

TEST(CallFuzzTest, MutatedBodiesAreReadOrRefusedWithoutCrashOrLeak) {
    // The stubs' refusals are expected here by the thousand.
    log4cxx::LoggerPtr stubLogger = log4cxx::Logger::getLogger("tranzo.Stub");
    const log4cxx::LevelPtr previous = stubLogger->getLevel();
    stubLogger->setLevel(log4cxx::Level::getOff());

    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    EchoServer* echo = new EchoServer();
    CounterServer* counter = new CounterServer();
    tranzo::Stub* echoStub = new tranzo::Stub("ITestEcho", channel);
    tranzo::Stub* counterStub = new tranzo::Stub("ITestCounter", channel);
    ACE_Unbounded_Set<tranzo::Call*> echoPrototypes, counterPrototypes;
    ITestEcho::registerPrototypes(echoPrototypes);
    ITestCounter::registerPrototypes(counterPrototypes);
    ASSERT_EQ(0, echoStub->bind(echoPrototypes, echo));
    ASSERT_EQ(0, counterStub->bind(counterPrototypes, counter));

    const std::vector<Sample> all = samples();
    size_t delivered = 0;
    for (size_t s = 0; s < all.size(); ++s) {
        std::mt19937 random(static_cast<uint32_t>(20240 + s));
        tranzo::Stub* stub = all[s].type.rfind("ITestEcho", 0) == 0 ? echoStub : counterStub;
        for (int i = 0; i < MUTATIONS_PER_BODY; ++i) {
            const std::string body = mutate(all[s].body, random);
            stub->receive_CB(0, all[s].type.c_str(), bodyBlock(body, random() % 8).release(), channel);
            ++delivered;
            ASSERT_EQ(0, TestToken::live.load()) << all[s].type << " " << interfacetest::hexOf(body);
        }
    }
    EXPECT_EQ(all.size() * MUTATIONS_PER_BODY, delivered);
    // Some mutations leave a call whole, many do not: both kinds were dispatched.
    size_t whole = 0, partial = 0;
    for (const std::string& line : echo->lines.all()) (line.find("state=0") != std::string::npos ? whole : partial)++;
    EXPECT_GT(whole, 0u);
    EXPECT_GT(partial, 0u);

    echoStub->destroy();
    counterStub->destroy();
    echo->destroy();
    counter->destroy();
    channel->destroy();
    stubLogger->setLevel(previous);
}

}  // namespace
