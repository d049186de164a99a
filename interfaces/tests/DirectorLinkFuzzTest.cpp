// A malformed director-link message never crashes a process: bodies of the
// two interfaces' calls are mutated at random (bounded, fixed seeds) and
// delivered to their stubs as the channel delivers them; every call must be
// read and dispatched, or refused, cleanly. Run under a memory checker to
// see reads past the body and leaks.
#include "interfaces/tests/CallFuzz.h"
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/core/Channel.h"
#include "interfaces/tests/DirectorLinkServers.h"
#include "messaging/calls/Stub.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include <random>
#include <string>
#include <vector>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;

// Applies to each sample: with the 19 samples below, one run delivers 38000 bodies.
const int MUTATIONS_PER_BODY = 2000;

// The type names interface and method, as in "IOrkRegister::orkStatus". It selects the stub and is
// passed on unchanged, so the mutations affect the body alone.
struct Sample {
    std::string type;
    std::string body;
};

// Builds the well-formed bodies that are mutated later. Each becomes a string before the function
// returns, so the locals that the calls point to need not outlive it.
std::vector<Sample> samples() {
    const IOrkCallBack handle{1, 2};
    const ACE_CString user("user"), app("app"), filter("a = \"b\""), comment("c");
    VorStringVector attributes;
    attributes.push_back("k=v");
    // The empty attribute, like the pair with an empty name below, puts a string of just a closing
    // zero next to longer ones.
    attributes.push_back("");
    AppOutput output;
    output.counters[3] = 4;
    output.pairs.push_back({"name", "value"});
    output.pairs.push_back({"", "x"});
    TaskTerminateResultVector results;
    // The results live on the stack and the vector holds their addresses, so nothing has to be
    // deleted.
    TaskTerminateResult first{1, -1, "no"}, second{2, 0, "yes"};
    results.push_back(&first);
    results.push_back(&second);
    TaskIdList ids;
    ids.push_back(3);
    ids.push_back(4);
    VorErrorInfo error(-7, "f.cpp:3", "detail", "name", vor::ArgList{"x"});
    ACE_Message_Block profile(5);
    profile.copy("<app>", 5);
    VorMessageBlockVector applications;
    // clone makes a deep copy, so the list has a block of its own and the local profile can still
    // serve the restartApplication sample.
    applications.push_back(profile.clone());
    applications.push_back(new ACE_Message_Block(size_t(0)));
    IOrkRegisterResp::ping_Call ping;
    ping.marshal();
    std::vector<Sample> all = {
        {"IOrkRegister::registerORK", bodyOf(IOrkRegister::registerORK_Call("o", "u", &attributes))},
        {"IOrkRegister::registerORKEx", bodyOf(IOrkRegister::registerORKEx_Call("o", "u", &attributes, 3u))},
        {"IOrkRegister::orkStatus", bodyOf(IOrkRegister::orkStatus_Call("o", 1u))},
        {"IOrkRegister::getAppInfoResp", bodyOf(IOrkRegister::getAppInfoResp_Call(&handle, "c", "o", &output))},
        {"IOrkRegister::getSessionInfoResp",
         bodyOf(IOrkRegister::getSessionInfoResp_Call(&handle, "c", "o", 2u, "result"))},
        {"IOrkRegister::terminateTaskResp", bodyOf(IOrkRegister::terminateTaskResp_Call(&handle, "c", "o", &results))},
        {"IOrkRegister::terminateTaskRespFail",
         bodyOf(IOrkRegister::terminateTaskRespFail_Call(&handle, "c", "o", &error))},
        {"IOrkRegister::stopSessionResp", bodyOf(IOrkRegister::stopSessionResp_Call(&handle, "c", "o"))},
        {"IOrkRegister::prestartApplicationResp", bodyOf(IOrkRegister::prestartApplicationResp_Call("o", &error))},
        {"IOrkRegister::cleanupApplicationsResp", bodyOf(IOrkRegister::cleanupApplicationsResp_Call(applications))},
        {"IOrkRegisterResp::ping", bodyOf(ping)},
        {"IOrkRegisterResp::orkRegisterFailed", bodyOf(IOrkRegisterResp::orkRegisterFailed_Call("o", &error))},
        {"IOrkRegisterResp::getAppInfo", bodyOf(IOrkRegisterResp::getAppInfo_Call(&handle, "c", "o", &app))},
        {"IOrkRegisterResp::getTaskInfo", bodyOf(IOrkRegisterResp::getTaskInfo_Call(&handle, "c", "o", &filter, 9u))},
        {"IOrkRegisterResp::terminateTask", bodyOf(IOrkRegisterResp::terminateTask_Call(&user, &handle, "c", "o", &app,
                                                                                         5u, &ids, &filter, &comment))},
        {"IOrkRegisterResp::modSession", bodyOf(IOrkRegisterResp::modSession_Call(&user, &handle, "c", "o", &app, 5u,
                                                                                   &filter, &comment))},
        {"IOrkRegisterResp::setLogLevel",
         bodyOf(IOrkRegisterResp::setLogLevel_Call(&handle, "c", "o", &app, &comment, -3))},
        {"IOrkRegisterResp::restartApplication", bodyOf(IOrkRegisterResp::restartApplication_Call("o", &profile))},
        {"IOrkRegisterResp::cleanupApplications", bodyOf(IOrkRegisterResp::cleanupApplications_Call(applications))},
    };
    return all;
}

TEST(DirectorLinkFuzzTest, MutatedBodiesAreReadOrRefusedWithoutCrash) {
    // The stubs' refusals are expected here by the thousand.
    log4cxx::LoggerPtr stubLogger = log4cxx::Logger::getLogger("tranzo.Stub");
    // Saved because the logger is shared by the whole process. The value can be null, which means
    // that the logger inherits its level.
    const log4cxx::LevelPtr previous = stubLogger->getLevel();
    stubLogger->setLevel(log4cxx::Level::getOff());

    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    dirlinktest::TestDirector* director = new dirlinktest::TestDirector();
    // Without a proxy every answer is refused at once (-9), so nothing piles up.
    dirlinktest::TestSessionManager* manager =
        new dirlinktest::TestSessionManager(nullptr, "o", "u", VorStringVector());
    tranzo::Stub* directorStub = new tranzo::Stub("IOrkRegister", channel);
    tranzo::Stub* managerStub = new tranzo::Stub("IOrkRegisterResp", channel);
    ACE_Unbounded_Set<tranzo::Call*> directorPrototypes, managerPrototypes;
    IOrkRegister::registerPrototypes(directorPrototypes);
    IOrkRegisterResp::registerPrototypes(managerPrototypes);
    ASSERT_EQ(0, directorStub->bind(directorPrototypes, director));
    ASSERT_EQ(0, managerStub->bind(managerPrototypes, static_cast<IOrkRegisterResp::CallCompletionImp*>(manager)));

    const std::vector<Sample> all = samples();
    for (size_t s = 0; s < all.size(); ++s) {
        // Each sample has a generator with its own fixed seed, 7100 for the first and 7118 for the
        // last. A failing sample gets the same mutations in the next run, and a sample added at
        // the end leaves those of the others unchanged.
        std::mt19937 random(static_cast<uint32_t>(7100 + s));
        tranzo::Stub* stub = all[s].type.rfind("IOrkRegisterResp::", 0) == 0 ? managerStub : directorStub;
        for (int i = 0; i < MUTATIONS_PER_BODY; ++i) {
            // mutate draws from the generator, and the delivery below draws once more. Changing
            // the number or order of these draws changes the later bodies of the sample.
            const std::string body = interfacetest::mutate(all[s].body, random);
            // The remainder varies bodyBlock's second argument from 0 to 7 between deliveries. The
            // block itself is given up to the stub.
            stub->receive_CB(0, all[s].type.c_str(), bodyBlock(body, random() % 8).release(), channel);
        }
    }
    // Some mutations leave a call whole, many do not: both kinds were dispatched on both sides.
    for (const auto& lines : {director->lines.all(), manager->lines.all()}) {
        // whole counts calls dispatched with state 0, partial those with another state, such as
        // the -8 of a cut body. Lines without a state are left out.
        size_t whole = 0, partial = 0;
        for (const std::string& line : lines)
            if (line.find(" state=") != std::string::npos)
                (line.find(" state=0") != std::string::npos ? whole : partial)++;
        // Keeps the test from passing without testing anything: if every body were refused, or
        // none were damaged, one of these counts would be 0.
        EXPECT_GT(whole, 0u);
        EXPECT_GT(partial, 0u);
    }

    // The stubs end first, so that no call can reach a destroyed server. The channel goes last,
    // since both stubs were built on it.
    directorStub->destroy();
    managerStub->destroy();
    director->destroy();
    manager->destroy();
    channel->destroy();
    // Undoes the silencing for later tests in the same process. Setting a null level is valid here
    // and makes the logger inherit again.
    stubLogger->setLevel(previous);
}

}  // namespace
