// Registration, allocation, callbacks and containers through the exported
// functions, with stand-in agents on loopback addresses.
#include "solo/librud/rud.h"

#include "testing/CutAgent.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "testing/RunInChild.h"
#include "testing/ScopedEnv.h"
#include "solo/librud/tests/StandInAgent.h"
#include "testing/TempDir.h"
#include "base/VorUtil.h"

#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/simplelayout.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_util::LogCollector;
using testing_util::ScopedEnv;
using testing_util::TempDir;

typedef std::vector<std::pair<std::string, int32_t>> HostSlots;

// What one add-resource callback received, copied while it ran.
struct Grant {
    std::string allocId;
    std::string consumer;
    HostSlots hosts;
    std::vector<std::string> attributes;  // per host: "type=<text>,cpuf=<value>"
    std::thread::id thread;
};

// Collects the callbacks; a callback for the blocking consumer waits until released.
class Grants {
public:
    // Never destroyed: a delivery still under way when the test program
    // ends may reach it.
    static Grants& instance() {
        static Grants* grants = new Grants();
        return *grants;
    }
    void reset(const std::string& blockingConsumer = "") {
        std::lock_guard<std::mutex> guard(mutex_);
        grants_.clear();
        blockingConsumer_ = blockingConsumer;
        blocked_ = false;
        released_ = false;
    }
    int record(rud_allocreply* reply) {
        Grant grant;
        grant.allocId = reply->allocId;
        grant.consumer = reply->consumer;
        grant.thread = std::this_thread::get_id();
        for (int32_t i = 0; i < reply->nhosts; ++i) {
            grant.hosts.emplace_back(reply->hosts[i].host, reply->hosts[i].slots);
            std::string text;
            for (int32_t a = 0; a < reply->attributes[i].nattributes; ++a) {
                const rud_attribute& attribute = reply->attributes[i].attributes[a];
                if (!text.empty()) text += ",";
                text += std::string(attribute.name) + "=" +
                        (attribute.type == RUD_TYPE_STRING ? std::string(attribute.value.s)
                                                           : std::to_string(attribute.value.f).substr(0, 4));
            }
            grant.attributes.push_back(text);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        grants_.push_back(grant);
        changed_.notify_all();
        if (grant.consumer == blockingConsumer_) {
            blocked_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
        }
        return 0;
    }
    bool waitFor(size_t count, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return grants_.size() >= count; });
    }
    bool waitUntilBlocked() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return blocked_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<Grant> all() {
        std::lock_guard<std::mutex> guard(mutex_);
        return grants_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Grant> grants_;
    std::string blockingConsumer_;
    bool blocked_ = false;
    bool released_ = false;
};

int addResource(rud_allocreply* reply) { return Grants::instance().record(reply); }

class RudOrchestrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Grants::instance().reset();
        ASSERT_EQ(0, mkdir(home_.file("conf").c_str(), 0700));
        writeResourceFile(agent_.port());
        keloHome_.reset(new ScopedEnv("KELO_HOME", home_.path().c_str()));
    }

    void TearDown() override {
        Grants::instance().release();
        for (rud_handle* handle : handles_) {
            rud_unregister(handle);
            rud_close(handle);
        }
    }

    // The container host 127.0.0.1 offers no instance-manager slot, so
    // allocations for session managers come from h1 (3) and h2 (4).
    // Hosts keep their counts for the whole process: a test that leaves
    // slots taken for good names its own hosts.
    void writeResourceFile(int agentPort, const std::string& extra = "", bool withRepository = true,
                           int clientPort = 15051, const std::string& first = "h1", const std::string& second = "h2") {
        std::string text = "# resources of the single-host edition\n"
                           "AGENT:" + std::to_string(agentPort) + ":127.0.0.1:1:0:LINUX:1.0\n"
                           "AGENT:7870:" + first + ":1:3:NTX86:1.5\n"
                           "AGENT:7870:" + second + ":2:4:LINUX:2.5\n"
                           "LUM_ADMIN:15050:localhost:\"/opt/kelo/bin/lum -a\"\n"
                           "LUM_SDK:" + std::to_string(clientPort) + ":localhost\n";
        if (withRepository) text += "BAX_DEPLOY:15052:baxhost:/opt/kelo/bin/bax\n";
        testing_util::writeFile(home_.file("conf/rud_resource.conf"), text + extra);
    }

    rud_handle* registered(const std::string& name) {
        rud_handle* handle = rud_open(nullptr);
        rud_registration registration = {const_cast<char*>(name.c_str()), nullptr, &callbacks_, 4, 0};
        int32_t out = -1;
        EXPECT_EQ(0, rud_register(handle, &registration, &out, nullptr)) << name;
        EXPECT_EQ(0, *__rud_errno_location());
        EXPECT_EQ(0, out);
        handles_.push_back(handle);
        return handle;
    }

    std::string allocate(rud_handle* handle, const char* consumer, int32_t slots) {
        rud_alloc_request request = {};
        request.consumer = const_cast<char*>(consumer);
        request.maximum = slots;
        char* id = nullptr;
        EXPECT_EQ(0, rud_alloc(handle, &request, &id));
        EXPECT_EQ(0, *__rud_errno_location());
        std::string allocId = id ? id : "";
        rud_free_string(&id);
        return allocId;
    }

    // The hosts of the next grant, waiting for it.
    HostSlots nextGrant() {
        size_t seen = ++grantsSeen_;
        if (!Grants::instance().waitFor(seen)) return {};
        return Grants::instance().all()[seen - 1].hosts;
    }

    int startContainer(rud_handle* handle, const std::string& allocId, const char* host, const char* command,
                       std::string& containerId) {
        rud_containerSpec* spec = rud_create_containerSpec();
        spec->command = strdup(command);
        rud_container_request request = {const_cast<char*>(allocId.c_str()), const_cast<char*>(host),
                                         const_cast<char*>("container_name"), spec, 0};
        char* id = nullptr;
        int result = rud_startcontainer(handle, &request, &id);
        containerId = id ? id : "";
        rud_free_containerId(id);
        rud_free_containerSpec(spec);
        return result;
    }

    int signalContainer(rud_handle* handle, const std::string& containerId) {
        rud_signal_request request = {const_cast<char*>(containerId.c_str()), 15, 0};
        return rud_signalcontainer(handle, &request);
    }

    int release(rud_handle* handle, const std::string& allocId, HostSlots entries, int32_t mode) {
        std::vector<rud_host_slots> hosts;
        for (auto& entry : entries) hosts.push_back({const_cast<char*>(entry.first.c_str()), entry.second});
        rud_release_request request = {const_cast<char*>(allocId.c_str()), static_cast<int32_t>(hosts.size()),
                                       hosts.data(), mode};
        return rud_release(handle, &request);
    }

    TempDir home_;
    StandInAgent agent_;
    std::unique_ptr<ScopedEnv> keloHome_;
    rud_callbacks callbacks_ = {&addResource, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::vector<rud_handle*> handles_;
    size_t grantsSeen_ = 0;
};

TEST_F(RudOrchestrationTest, AGrantReachesTheCallbackOnTheLibraryThread) {
    rud_handle* handle = registered("ORK_x");
    std::string allocId = allocate(handle, "app1", 5);
    EXPECT_TRUE(testing_util::regexMatch(allocId, testing_util::Regex("[1-9][0-9]*"))) << allocId;
    ASSERT_TRUE(Grants::instance().waitFor(1));
    Grant grant = Grants::instance().all()[0];
    EXPECT_EQ(allocId, grant.allocId);
    EXPECT_EQ("app1", grant.consumer);
    EXPECT_EQ((HostSlots{{"h1", 3}, {"h2", 2}}), grant.hosts);
    EXPECT_EQ((std::vector<std::string>{"type=NTX86,cpuf=1.50", "type=LINUX,cpuf=2.50"}), grant.attributes);
    EXPECT_NE(std::this_thread::get_id(), grant.thread);

    // Ids count up across clients of the process.
    rud_handle* other = registered("ORK_y");
    std::string next = allocate(other, "app2", 1);
    EXPECT_EQ(std::to_string(std::stol(allocId) + 1), next);
}

TEST_F(RudOrchestrationTest, AManagerTakesTheManagerSlotsOfEachHost) {
    rud_handle* handle = registered("LUM_SDK_app1");
    allocate(handle, "app1", 10);
    EXPECT_EQ((HostSlots{{"127.0.0.1", 1}, {"h1", 1}, {"h2", 2}}), nextGrant());
}

TEST_F(RudOrchestrationTest, ContainersAreStartedAndSignalledThroughTheAgent) {
    rud_handle* handle = registered("ORK_containers");
    std::string allocId = allocate(handle, "app1", 1);
    const char* command = "/opt/kelo/bin/tep -u tcp://127.0.0.1:7000 -i 3 -a app1";
    std::string containerId;
    agent_.answerWith('Y');
    ASSERT_EQ(0, startContainer(handle, allocId, "127.0.0.1", command, containerId));
    EXPECT_EQ(0, *__rud_errno_location());
    EXPECT_TRUE(testing_util::regexMatch(containerId, testing_util::Regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << containerId;
    ASSERT_TRUE(agent_.waitForRequests(1));
    EXPECT_EQ("start:" + containerId + ":" + command + std::string(1, '\0'), agent_.requests()[0]);

    // A kill the agent did not carry out counts as done; the container is then forgotten.
    agent_.answerWith('N');
    EXPECT_EQ(0, signalContainer(handle, containerId));
    EXPECT_EQ(0, *__rud_errno_location());
    ASSERT_TRUE(agent_.waitForRequests(2));
    EXPECT_EQ("kill:" + containerId + ":" + std::string(1, '\0'), agent_.requests()[1]);
    EXPECT_EQ(-1, signalContainer(handle, containerId));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(2u, agent_.requests().size());
}

TEST_F(RudOrchestrationTest, AStartTheAgentDoesNotCarryOutFails) {
    rud_handle* handle = registered("ORK_refused");
    std::string allocId = allocate(handle, "app1", 1);
    struct Case {
        const char* name;
        StandInAgent::Answer answer;
        char byte;
        int result;
        int32_t error;
    } cases[] = {
        {"answered N", StandInAgent::Answer::Byte, 'N', -1, 28},
        {"closed without answer", StandInAgent::Answer::Close, 0, -1, 28},
        {"answered y", StandInAgent::Answer::Byte, 'y', 0, 0},
    };
    for (const Case& c : cases) {
        if (c.answer == StandInAgent::Answer::Byte)
            agent_.answerWith(c.byte);
        else
            agent_.answerWith(c.answer);
        std::string containerId;
        EXPECT_EQ(c.result, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId)) << c.name;
        EXPECT_EQ(c.error, *__rud_errno_location()) << c.name;
    }
    // A host that is not in the table.
    std::string containerId;
    EXPECT_EQ(-1, startContainer(handle, allocId, "elsewhere", "/bin/true", containerId));
    EXPECT_EQ(-1, *__rud_errno_location());
}

TEST_F(RudOrchestrationTest, AnAgentThatIsDownDisablesItsHostUntilTheFileIsReadAgain) {
    const int downPort = testing_util::freeLoopbackPort();
    writeResourceFile(downPort);
    rud_handle* handle = registered("ORK_down");
    std::string allocId = allocate(handle, "app1", 1);
    LogCollector log("rud.api.stub.Consumer");
    LogCollector stateLog("rud.api.stub.HostRetry");
    std::string containerId;
    EXPECT_EQ(-1, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    EXPECT_EQ(28, *__rud_errno_location());
    ASSERT_FALSE(log.messagesAt("ERROR").empty());
    EXPECT_NE(std::string::npos, log.messagesAt("ERROR")[0].find("cannot be reached")) << log.messagesAt("ERROR")[0];
    const std::string agent = "127.0.0.1:" + std::to_string(downPort);
    EXPECT_EQ((std::vector<std::string>{"Host 127.0.0.1 is unavailable: its agent at " + agent +
                                        " cannot be reached (Connection refused). It stays out until the resource "
                                        "file is read again."}),
              stateLog.messagesAt("WARN"));

    // The agent comes up, but the disabled host is not tried again.
    StandInAgent lateAgent("127.0.0.1", downPort);
    EXPECT_EQ(-1, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    EXPECT_EQ(28, *__rud_errno_location());
    EXPECT_FALSE(lateAgent.waitForRequests(1, 300));

    // Reading the file again enables it.
    registered("ORK_reread");
    EXPECT_EQ((std::vector<std::string>{"Host 127.0.0.1 is available again: the resource file was read again."}),
              stateLog.messagesAt("INFO"));
    EXPECT_EQ(0, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    EXPECT_TRUE(lateAgent.waitForRequests(1));
    EXPECT_EQ(0, signalContainer(handle, containerId));
    EXPECT_EQ(1u, stateLog.messagesAt("WARN").size());
}

TEST_F(RudOrchestrationTest, WithRetriesAHostWhoseAgentWasDownIsUsedAgainOnceItsAgentAnswers) {
    ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "2");
    const int downPort = testing_util::freeLoopbackPort();
    writeResourceFile(downPort);
    rud_handle* handle = registered("ORK_retried");
    std::string allocId = allocate(handle, "app1", 1);
    LogCollector stateLog("rud.api.stub.HostRetry");
    std::string containerId;
    EXPECT_EQ(-1, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    EXPECT_EQ(28, *__rud_errno_location());
    // Out while nothing answers: refused at once, without a connection.
    EXPECT_EQ(-1, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    const std::string agent = "127.0.0.1:" + std::to_string(downPort);
    EXPECT_EQ((std::vector<std::string>{"Host 127.0.0.1 is unavailable: its agent at " + agent +
                                        " cannot be reached (Connection refused). Its agent is tried again within 2 s."}),
              stateLog.messagesAt("WARN"));

    // The agent comes up: a background try finds it (a "status" request) and
    // the host is used again without the file being read.
    StandInAgent lateAgent("127.0.0.1", downPort);
    ASSERT_TRUE(lateAgent.waitForRequests(1, 10000));
    EXPECT_EQ("status" + std::string(1, '\0'), lateAgent.requests()[0]);
    ASSERT_TRUE(testing_util::eventually([&] { return !stateLog.messagesAt("INFO").empty(); }));
    EXPECT_TRUE(testing_util::regexMatch(stateLog.messagesAt("INFO")[0],
                                 testing_util::Regex("Host 127\\.0\\.0\\.1 is available again: its agent at " + agent +
                                            " answered after [0-9]+ s out\\.")))
        << stateLog.messagesAt("INFO")[0];
    EXPECT_EQ(0, startContainer(handle, allocId, "127.0.0.1", "/bin/true", containerId));
    EXPECT_TRUE(lateAgent.waitForRequests(2));
    EXPECT_EQ(0, signalContainer(handle, containerId));
    EXPECT_EQ(1u, stateLog.messagesAt("WARN").size());
}

TEST_F(RudOrchestrationTest, WithRetriesAHostWhoseAgentAnswersIsUsedAgainBeforeTheTriesOfCutHostsEnd) {
    ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "2");
    // Seven hosts whose agents are down; then six of them are cut (each try
    // waits out the 5 s connect limit) and the last, tried after them in the
    // table's order, answers.
    const int hosts = 7;
    std::vector<std::string> names;
    std::vector<int> ports;
    std::string lines;
    for (int i = 0; i < hosts; ++i) {
        names.push_back("127.0.0." + std::to_string(i + 2));
        ports.push_back(testing_util::freeLoopbackPort());
        lines += "AGENT:" + std::to_string(ports.back()) + ":" + names.back() + ":0:1:LINUX:1.0\n";
    }
    writeResourceFile(agent_.port(), lines);
    rud_handle* handle = registered("ORK_cut");
    std::string allocId = allocate(handle, "app1", 1);
    LogCollector stateLog("rud.api.stub.HostRetry");
    std::string containerId;
    for (const std::string& name : names)
        EXPECT_EQ(-1, startContainer(handle, allocId, name.c_str(), "/bin/true", containerId));
    ASSERT_EQ(static_cast<size_t>(hosts), stateLog.messagesAt("WARN").size());
    std::vector<std::unique_ptr<testing_util::CutAgent>> cut;
    for (int i = 0; i + 1 < hosts; ++i) {
        cut.emplace_back(new testing_util::CutAgent(names[i], ports[i]));
        ASSERT_TRUE(cut.back()->ready()) << names[i];
    }
    StandInAgent answering(names.back(), ports.back());
    const std::string back = "Host " + names.back() + " is available again";
    const auto cameBack = [&] {
        for (const auto& line : stateLog.lines())
            if (line.message.find(back) == 0) return true;
        return false;
    };
    ASSERT_TRUE(testing_util::eventually(cameBack, 60000));
    // It came back while the cut hosts' tries still waited: before any of them failed.
    std::vector<std::string> order;
    for (const auto& line : stateLog.lines())
        if (line.message.find(back) == 0 || line.message.find("still cannot be reached") != std::string::npos)
            order.push_back(line.message);
    EXPECT_EQ(0u, order.front().find(back)) << testing::PrintToString(order);
    // The cut hosts stay out and are tried again.
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            size_t failed = 0;
            for (const std::string& message : stateLog.messagesAt("DEBUG"))
                if (message.find("still cannot be reached") != std::string::npos) ++failed;
            return failed >= static_cast<size_t>(hosts - 1);
        },
        30000));
    EXPECT_EQ(1u, stateLog.messagesAt("INFO").size()) << testing::PrintToString(stateLog.messagesAt("INFO"));
}

// A process that exits while a try of a cut host waits out its connect ends
// after that try: before, the exit destroyed the logging library's statics
// under the try's thread (its line never came, or came through freed memory).
TEST_F(RudOrchestrationTest, AnExitWhileACutHostIsTriedWaitsForTheTryToEnd) {
    testing_util::runInFreshChild(
        [&] {
            ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "2");
            const int port = testing_util::freeLoopbackPort();
            writeResourceFile(agent_.port(), "AGENT:" + std::to_string(port) + ":127.0.0.2:0:1:LINUX:1.0\n");
            rud_handle* handle = registered("ORK_exit");
            const std::string allocId = allocate(handle, "app1", 1);
            LogCollector brokerLog("rud.api.stub.RemoteBroker");
            std::string containerId;
            EXPECT_EQ(-1, startContainer(handle, allocId, "127.0.0.2", "/bin/true", containerId));
            testing_util::CutAgent cut("127.0.0.2", port);
            ASSERT_TRUE(cut.ready());
            // The start's connect, then the try's, which now waits out its 2 s.
            const auto connects = [&] {
                size_t count = 0;
                for (const std::string& message : brokerLog.messagesAt("DEBUG"))
                    if (message.find("Starting connect to host='127.0.0.2'") != std::string::npos) ++count;
                return count;
            };
            ASSERT_TRUE(testing_util::eventually([&] { return connects() >= 2; }, 10000));
            const log4cxx::LoggerPtr retryLog = log4cxx::Logger::getLogger("rud.api.stub.HostRetry");
            retryLog->setLevel(log4cxx::Level::getDebug());
            retryLog->addAppender(std::make_shared<log4cxx::ConsoleAppender>(
                std::make_shared<log4cxx::SimpleLayout>(), log4cxx::ConsoleAppender::getSystemErr()));
            rud_unregister(handle);
            rud_close(handle);
            handles_.clear();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        "Host 127\\.0\\.0\\.2: its agent at 127\\.0\\.0\\.2:[0-9]+ still cannot be reached \\(connection timed out\\)");
}

// Giving back the slots of several hosts whose agents are cut: the kills of
// their containers go out side by side and the release does not wait for
// them; one after another under the consumer's lock, each cut host held
// the release (and the housekeeping that sends it) for the 5 s connect.
TEST_F(RudOrchestrationTest, ContainersOnHostsGivenBackAreKilledSideBySideWithoutHoldingTheRelease) {
    ScopedEnv retries("KELO_HOST_RETRY_SECONDS", "10");
    const int hosts = 7;
    std::vector<std::string> names;
    std::vector<int> ports;
    std::string lines;
    for (int i = 0; i < hosts; ++i) {
        names.push_back("127.0.0." + std::to_string(i + 2));
        ports.push_back(testing_util::freeLoopbackPort());
        lines += "AGENT:" + std::to_string(ports.back()) + ":" + names.back() + ":0:1:LINUX:1.0\n";
    }
    writeResourceFile(agent_.port(), lines);
    rud_handle* handle = registered("ORK_stops");
    std::string allocId = allocate(handle, "app1", 1);
    // A container on each host while every agent answers.
    std::vector<std::string> containers(hosts);
    {
        std::vector<std::unique_ptr<StandInAgent>> up;
        for (int i = 0; i < hosts; ++i) {
            up.emplace_back(new StandInAgent(names[i], ports[i]));
            ASSERT_EQ(0, startContainer(handle, allocId, names[i].c_str(), "/bin/true", containers[i]));
        }
    }
    std::vector<std::unique_ptr<testing_util::CutAgent>> cut;
    for (int i = 0; i + 1 < hosts; ++i) {
        cut.emplace_back(new testing_util::CutAgent(names[i], ports[i]));
        ASSERT_TRUE(cut.back()->ready()) << names[i];
    }
    StandInAgent answering(names.back(), ports.back());
    LogCollector consumerLog("rud.api.stub.Consumer");
    LogCollector stateLog("rud.api.stub.HostRetry");

    HostSlots givenBack;
    for (const std::string& name : names) givenBack.emplace_back(name, 1);
    const auto releasing = std::chrono::steady_clock::now();
    EXPECT_EQ(0, release(handle, allocId, givenBack, 1));
    const auto released =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - releasing);
    EXPECT_LT(released.count(), 5000);

    ASSERT_TRUE(answering.waitForRequests(1, 60000));
    EXPECT_EQ("kill:" + containers.back() + ":" + std::string(1, '\0'), answering.requests()[0]);
    // Before any kill on a cut host had given up.
    EXPECT_TRUE(consumerLog.messagesAt("ERROR").empty()) << testing::PrintToString(consumerLog.messagesAt("ERROR"));
    // Each cut host is out after one connect limit, not after its place in line.
    EXPECT_TRUE(testing_util::eventually(
        [&] { return stateLog.messagesAt("WARN").size() >= static_cast<size_t>(hosts - 1); }, 60000));
    const auto out = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - releasing);
    EXPECT_LT(out.count(), 15000);
}

TEST_F(RudOrchestrationTest, AClosedHandleLeavesItsNameRegistered) {
    // A name of this run's: the process keeps every name registered.
    static int run = 0;
    std::string name = "ORK_closed" + std::to_string(++run);
    rud_handle* first = rud_open(nullptr);
    rud_registration registration = {&name[0], nullptr, &callbacks_, 4, 0};
    ASSERT_EQ(0, rud_register(first, &registration, nullptr, nullptr));
    rud_close(first);
    rud_handle* second = rud_open(nullptr);
    EXPECT_EQ(-1, rud_register(second, &registration, nullptr, nullptr));
    EXPECT_EQ(24, *__rud_errno_location());
    // The failed registration left the second handle without one.
    rud_alloc_request request = {};
    request.maximum = 1;
    char* id = nullptr;
    EXPECT_EQ(-1, rud_alloc(second, &request, &id));
    EXPECT_EQ(1, *__rud_errno_location());
    rud_close(second);
}

TEST_F(RudOrchestrationTest, AReplyForAClientUnregisteredMeanwhileIsDropped) {
    Grants::instance().reset("blocker");
    rud_handle* blocking = registered("ORK_blocking");
    rud_handle* late = registered("ORK_late");
    allocate(blocking, "blocker", 1);
    ASSERT_TRUE(Grants::instance().waitUntilBlocked());
    // The delivery thread is held in the first callback: this reply waits in the queue.
    allocate(late, "late", 1);
    EXPECT_EQ(0, rud_unregister(late));
    Grants::instance().release();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<Grant> grants = Grants::instance().all();
    ASSERT_EQ(1u, grants.size());
    EXPECT_EQ("blocker", grants[0].consumer);
    // The unregistered client gave its slot back: the other client now gets
    // every slot but its own one.
    allocate(blocking, "rest", 10);
    EXPECT_TRUE(Grants::instance().waitFor(2));
    EXPECT_EQ((HostSlots{{"h1", 2}, {"h2", 4}}), Grants::instance().all()[1].hosts);
}

TEST_F(RudOrchestrationTest, AFreedAllocationCannotBeReleasedAgain) {
    rud_handle* handle = registered("ORK_free");
    std::string allocId = allocate(handle, "app1", 3);
    EXPECT_EQ((HostSlots{{"h1", 3}}), nextGrant());
    char* id = strdup(allocId.c_str());
    EXPECT_EQ(0, rud_allocfree(handle, &id));
    EXPECT_EQ(-1, release(handle, allocId, {{"h1", 3}}, 1));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(-1, rud_allocfree(handle, &id));
    EXPECT_EQ(23, *__rud_errno_location());
    std::free(id);
    // Every slot is there once, not twice.
    allocate(handle, "app1", 20);
    EXPECT_EQ((HostSlots{{"h1", 3}, {"h2", 4}}), nextGrant());
}

TEST_F(RudOrchestrationTest, ReleasingGivesBackNoMoreThanTheAllocationHolds) {
    rud_handle* handle = registered("ORK_release");
    std::string allocId = allocate(handle, "app1", 3);
    EXPECT_EQ((HostSlots{{"h1", 3}}), nextGrant());
    EXPECT_EQ(0, release(handle, allocId, {{"h1", 3}}, 1));
    EXPECT_EQ(0, release(handle, allocId, {{"h1", 3}}, 1));
    EXPECT_EQ(0, release(handle, allocId, {{"h2", 2}, {"h1", -4}}, 1));
    allocate(handle, "app1", 20);
    EXPECT_EQ((HostSlots{{"h1", 3}, {"h2", 4}}), nextGrant());
}

TEST_F(RudOrchestrationTest, GrowingAndReplacingAllocations) {
    writeResourceFile(agent_.port(), "", true, 15051, "g1", "g2");
    rud_handle* handle = registered("ORK_grow");
    std::string allocId = allocate(handle, "app1", 2);
    EXPECT_EQ((HostSlots{{"g1", 2}}), nextGrant());

    rud_realloc_request grow = {const_cast<char*>(allocId.c_str()), 0, 5, 0};
    EXPECT_EQ(0, rud_realloc(handle, &grow));
    EXPECT_EQ((HostSlots{{"g1", 1}, {"g2", 2}}), nextGrant());
    rud_realloc_request shrink = {const_cast<char*>(allocId.c_str()), 0, 3, 0};
    EXPECT_EQ(0, rud_realloc(handle, &shrink));

    // Mode 0 asks for one replacement per entry, whatever each entry's count.
    EXPECT_EQ(0, release(handle, allocId, {{"g1", 3}, {"g2", 1}}, 0));
    EXPECT_EQ((HostSlots{{"g1", 2}}), nextGrant());
    EXPECT_EQ(3u, Grants::instance().all().size());

    // Mode 2 leaves the slots taken at the hosts: g1 2 and g2 1 stay busy.
    EXPECT_EQ(0, release(handle, allocId, {{"g1", 2}, {"g2", 1}}, 2));
    allocate(handle, "rest", 20);
    EXPECT_EQ((HostSlots{{"g1", 1}, {"g2", 3}}), nextGrant());
}

TEST_F(RudOrchestrationTest, ReadingTheFileAgainKeepsSlotsHandedOut) {
    rud_handle* first = registered("ORK_first");
    allocate(first, "app1", 3);
    EXPECT_EQ((HostSlots{{"h1", 3}}), nextGrant());
    rud_handle* second = registered("ORK_second");
    allocate(second, "app2", 2);
    EXPECT_EQ((HostSlots{{"h2", 2}}), nextGrant());

    // A rejected file keeps the table and its counts.
    writeResourceFile(agent_.port(), "LUM:1:h3\n");
    rud_handle* rejected = rud_open(nullptr);
    rud_registration registration = {const_cast<char*>("ORK_third"), nullptr, &callbacks_, 4, 0};
    EXPECT_EQ(-1, rud_register(rejected, &registration, nullptr, nullptr));
    EXPECT_EQ(1, *__rud_errno_location());
    rud_close(rejected);
    allocate(second, "app2", 5);
    EXPECT_EQ((HostSlots{{"h2", 2}}), nextGrant());
}

TEST_F(RudOrchestrationTest, RegistrationRepliesHoldNothingFromBefore) {
    rud_handle* handle = rud_open(nullptr);
    handles_.push_back(handle);
    rud_registration registration = {const_cast<char*>("ORK_replies"), nullptr, &callbacks_, 4, 0};
    rud_allocreply allocation = {};
    rud_allocreply_list allocations = {5, &allocation};
    rud_container_info container = {};
    rud_container_reply containers = {6, &container};
    rud_reclaim_reply reclaim = {};
    rud_reclaim_reply_list reclaims = {7, &reclaim, 8};
    EXPECT_EQ(0, rud_register2(handle, &registration, &allocations, &containers, &reclaims));
    EXPECT_EQ(0, allocations.nallocation);
    EXPECT_EQ(0, reclaims.nreclaim);
    EXPECT_EQ(nullptr, reclaims.reclaims);
    EXPECT_EQ(0, reclaims.reserved);
    // The container reply is the caller's, untouched.
    EXPECT_EQ(6, containers.ncontainer);
    EXPECT_EQ(&container, containers.containers);
    // Every reply may be left out.
    rud_handle* bare = rud_open(nullptr);
    handles_.push_back(bare);
    rud_registration other = {const_cast<char*>("ORK_noreplies"), nullptr, &callbacks_, 4, 0};
    EXPECT_EQ(0, rud_register2(bare, &other, nullptr, nullptr, nullptr));
}

TEST_F(RudOrchestrationTest, ArgumentAndStateErrors) {
    rud_registration registration = {const_cast<char*>("ORK_errors"), nullptr, &callbacks_, 4, 0};
    int32_t out = 77;
    EXPECT_EQ(-1, rud_register(nullptr, &registration, &out, nullptr));
    EXPECT_EQ(1, *__rud_errno_location());
    EXPECT_EQ(77, out);
    // Without a handle only the reclaim reply is cleared.
    rud_allocreply allocation = {};
    rud_allocreply_list allocations = {5, &allocation};
    rud_container_reply containers = {6, nullptr};
    rud_reclaim_reply reclaim = {};
    rud_reclaim_reply_list reclaims = {7, &reclaim, 8};
    EXPECT_EQ(-1, rud_register2(nullptr, &registration, &allocations, &containers, &reclaims));
    EXPECT_EQ(5, allocations.nallocation);
    EXPECT_EQ(6, containers.ncontainer);
    EXPECT_EQ(0, reclaims.nreclaim);
    EXPECT_EQ(nullptr, reclaims.reclaims);
    EXPECT_EQ(0, reclaims.reserved);

    rud_handle* unregistered = rud_open(nullptr);
    struct Registration {
        const char* name;
        rud_callbacks* callbacks;
    } rejected[] = {
        {nullptr, &callbacks_},       // no name
        {"ORK_nocallbacks", nullptr},  // no callbacks
        {"TOOL_x", &callbacks_},       // a name that selects no slot count
    };
    for (const Registration& r : rejected) {
        rud_registration bad = {const_cast<char*>(r.name), nullptr, r.callbacks, 4, 0};
        EXPECT_EQ(-1, rud_register(unregistered, &bad, nullptr, nullptr)) << (r.name ? r.name : "(null)");
        EXPECT_EQ(1, *__rud_errno_location());
    }
    rud_alloc_request request = {};
    request.maximum = 1;
    char* id = nullptr;
    EXPECT_EQ(-1, rud_alloc(unregistered, &request, &id));
    EXPECT_EQ(1, *__rud_errno_location());
    EXPECT_EQ(-1, rud_unregister(unregistered));
    EXPECT_EQ(1, *__rud_errno_location());
    rud_close(unregistered);

    rud_handle* handle = registered("ORK_errors");
    rud_realloc_request grow = {const_cast<char*>("999"), 0, 5, 0};
    char* unknownId = strdup("999");
    std::string containerId;
    EXPECT_EQ(-1, rud_realloc(handle, &grow));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(-1, release(handle, "999", {{"h1", 1}}, 1));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(-1, rud_allocfree(handle, &unknownId));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(-1, startContainer(handle, "999", "127.0.0.1", "/bin/true", containerId));
    EXPECT_EQ(23, *__rud_errno_location());
    EXPECT_EQ(-1, signalContainer(handle, "never-started"));
    EXPECT_EQ(23, *__rud_errno_location());
    std::free(unknownId);
    EXPECT_EQ(-1, rud_alloc(handle, nullptr, &id));
    EXPECT_EQ(1, *__rud_errno_location());
    EXPECT_EQ(-1, rud_startcontainer(handle, nullptr, &id));
    EXPECT_EQ(1, *__rud_errno_location());
    EXPECT_EQ(0, agent_.requests().size());

    EXPECT_EQ(0, rud_unregister(handle));
    EXPECT_EQ(-1, rud_alloc(handle, &request, &id));
    EXPECT_EQ(19, *__rud_errno_location());
    EXPECT_EQ(-1, rud_unregister(handle));
    EXPECT_EQ(12, *__rud_errno_location());
}

TEST_F(RudOrchestrationTest, MissingResourceFileRefusesRegistration) {
    std::remove(home_.file("conf/rud_resource.conf").c_str());
    rud_handle* handle = rud_open(nullptr);
    rud_registration registration = {const_cast<char*>("ORK_nofile"), nullptr, &callbacks_, 4, 0};
    EXPECT_EQ(-1, rud_register(handle, &registration, nullptr, nullptr));
    EXPECT_EQ(1, *__rud_errno_location());
    rud_close(handle);
}

TEST_F(RudOrchestrationTest, LocateAnswersHostAndPort) {
    char machine[256] = {0};
    gethostname(machine, sizeof machine - 1);
    struct Case {
        const char* service;
        std::string location;
    } cases[] = {
        {"LUM_SDK", std::string(machine) + ":15051"},
        {"LUM_ADMIN", std::string(machine) + ":15050"},
        {"BAX_DEPLOY", "baxhost:15052"},
    };
    for (const Case& c : cases) {
        rud_clientinfo* info = nullptr;
        EXPECT_EQ(1, rud_locate(nullptr, c.service, &info)) << c.service;
        EXPECT_EQ(0, *__rud_errno_location());
        ASSERT_NE(nullptr, info);
        EXPECT_STREQ(c.service, info->name);
        EXPECT_EQ(nullptr, info->info);
        EXPECT_EQ(c.location, info->description);
        rud_clear_clientinfo(info);
        std::free(info);
    }
    for (const char* other : {"WEBGUI", "AGENT", "LUM"}) {
        rud_clientinfo* info = nullptr;
        EXPECT_EQ(-1, rud_locate(nullptr, other, &info)) << other;
        EXPECT_EQ(1, *__rud_errno_location());
        EXPECT_EQ(nullptr, info);
    }
    EXPECT_EQ(-1, rud_locate(nullptr, nullptr, nullptr));

    // The first answer stays for the process; the entries must still be there.
    writeResourceFile(agent_.port(), "", true, 16000);
    rud_clientinfo* info = nullptr;
    ASSERT_EQ(1, rud_locate(nullptr, "LUM_SDK", &info));
    EXPECT_EQ(std::string(machine) + ":15051", info->description);
    rud_clear_clientinfo(info);
    std::free(info);
    writeResourceFile(agent_.port(), "", false);
    EXPECT_EQ(-1, rud_locate(nullptr, "LUM_SDK", &info));
}

TEST_F(RudOrchestrationTest, HostQueriesAnswerFromTheTable) {
    registered("ORK_hosts");
    rud_hosttypes types = {};
    ASSERT_EQ(0, rud_getDefinedHostType(nullptr, &types));
    ASSERT_EQ(2, types.count);
    EXPECT_STREQ("LINUX", types.types[0]);
    EXPECT_STREQ("NTX86", types.types[1]);
    EXPECT_EQ(nullptr, types.types[2]);
    rud_clear_hosttypes(&types);

    char* wanted[] = {const_cast<char*>("h1")};
    rud_hostinfo_request request = {1, wanted};
    rud_hostinfo* hosts = nullptr;
    char** names = nullptr;
    ASSERT_EQ(1, rud_getHostInfo(nullptr, &request, &hosts, &names));
    EXPECT_STREQ("h1", hosts[0].host);
    EXPECT_STREQ("status", names[0]);
    EXPECT_STREQ("type", names[1]);
    EXPECT_EQ(nullptr, names[2]);
    EXPECT_EQ(5, hosts[0].values[0].type);
    EXPECT_EQ(RUD_TYPE_STRING, hosts[0].values[1].type);
    EXPECT_STREQ("NTX86", hosts[0].values[1].value.s);
    rud_free_hostinfo(hosts, 1, names);

    char* unknown[] = {const_cast<char*>("no-such-host.invalid")};
    rud_hostinfo_request missing = {1, unknown};
    names = reinterpret_cast<char**>(&request);
    EXPECT_EQ(0, rud_getHostInfo(nullptr, &missing, &hosts, &names));
    EXPECT_EQ(nullptr, names);
}

// The one host group of the single-host edition: every host of the resource
// file, "localhost" under this machine's name; other groups get nothing.
TEST_F(RudOrchestrationTest, TheInternalGroupHoldsTheResourceFilesHosts) {
    writeResourceFile(agent_.port(), "AGENT:7870:localhost:1:1:LINUX:1.0\n", true, 15051, "hg1", "hg2");
    registered("ORK_groups");
    std::set<std::string> expected = {"127.0.0.1", "hg1", "hg2", vor::getHostName().c_str()};
    std::string joined;
    for (const std::string& name : expected) joined += (joined.empty() ? "" : " ") + name;

    char* internal[] = {const_cast<char*>("InternalResourceGroup"), nullptr};
    void* infos = nullptr;
    ASSERT_EQ(1, rud_gethostgroupinfo(nullptr, internal, &infos));
    rud_hostgroupinfo* record = static_cast<rud_hostgroupinfo*>(infos);
    EXPECT_STREQ("InternalResourceGroup", record->name);
    EXPECT_EQ(joined, record->hosts);
    std::free(record->name);
    std::free(record->hosts);
    std::free(record);

    for (const char* other : {"RG1", "unknown"}) {
        char* groups[] = {const_cast<char*>(other), nullptr};
        void* untouched = &expected;
        EXPECT_EQ(0, rud_gethostgroupinfo(nullptr, groups, &untouched)) << other;
        EXPECT_EQ(static_cast<void*>(&expected), untouched) << other;
    }
}

}  // namespace
