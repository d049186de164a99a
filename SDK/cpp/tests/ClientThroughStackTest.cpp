// The client classes as a new user meets them: this program links only
// libkelocpp and libkelobase, and talks to a director and a session manager
// (the cluster stand-ins) on loopback. The session manager echoes each task
// input as the task's output.
#include "SDK/cpp/tests/SampleMessage.h"

#include "testing/ChildProcess.h"
#include "testing/clusterstandin/ClusterStandInProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using StandIn = testing_util::ClusterStandIn;

// Answers the user name and the password, each in a security buffer.
class Credentials : public kelo::IConnectionSecurityCallback {
public:
    Credentials(const std::string& user, const std::string& password) : user_(user), password_(password) {}
    int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) override {
        const std::string value = kind == 1 ? user_ : kind == 3 ? password_ : kind == 4 ? "3600" : "";
        try {
            *buffer = kelo::allocateSecurityBuffer(static_cast<unsigned int>(value.size()));
        } catch (const kelo::KeloException&) {
            return -1;
        }
        if (!value.empty()) std::memcpy(*buffer, value.data(), value.size());
        *length = static_cast<int32_t>(value.size());
        return 0;
    }

private:
    std::string user_;
    std::string password_;
};

// A director and a session manager that echoes each task input as its
// output (the cluster stand-ins), with the user alice.
class ClientThroughStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "alice", "alice-pw"));
        director.reset(new StandIn({"director", manager.address()}, {{"KELO_HOME", stack.path()}}));
        manager.tell("echo-tasks");
        ASSERT_NE("", manager.awaitLine("steered echo-tasks"));
    }

    testing_util::TempDir stack;
    StandIn manager{{"manager"}};
    std::unique_ptr<StandIn> director;
};

TEST_F(ClientThroughStackTest, SessionSendsMessagesAndFetchesTheirOutputs) {

    // The client's configuration names the director; the cluster URL stays empty.
    setenv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING, 1);
    setenv("APIDEBUG_BYPASS_RUD", "true", 1);
    setenv("LUM_HOST", "127.0.0.1", 1);
    setenv("LUM_PORT", std::to_string(director->port()).c_str(), 1);
    kelo::initialize();
    {
        Credentials alice("alice", "alice-pw");
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(nullptr, "app1", &alice));
        EXPECT_NE("", connection->getId());

        kelo::SessionCreationAttributes attributes;
        attributes.setSessionName(nullptr);
        attributes.setSessionType("type1");
        kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
        const std::string created = manager.awaitLine("createSession");
        EXPECT_NE(std::string::npos, created.find(" name= type=type1 ")) << created;
        EXPECT_NE("", session->getId());

        const std::vector<SampleMessage> sent{SampleMessage(1, "one", true, 10), SampleMessage(2, "", false, 20),
                                              SampleMessage(3, "three", true, 30)};
        for (SampleMessage message : sent) {
            kelo::KeloSmartPtr<kelo::TaskInputHandle> handle(session->sendTaskInput(&message, false));
            EXPECT_EQ(3, handle->waitForSubmissionComplete(60, true));
        }

        kelo::KeloSmartPtr<kelo::EnumItems> outputs(session->fetchTaskOutput(3, -1));
        EXPECT_EQ(3, outputs->getCount());
        std::vector<SampleMessage> received;
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(outputs->getNext(output)) << i;
            EXPECT_TRUE(output->isSuccessful());
            SampleMessage message;
            output->populateTaskOutput(&message);
            received.push_back(message);
        }
        EXPECT_FALSE(outputs->getNext(output));
        EXPECT_TRUE(output.isNull());
        ASSERT_EQ(sent.size(), received.size());
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(sent[i] == received[i]) << i;
    }
    kelo::uninitialize();
}

// Collects the results kelobase hands over on its operation thread.
class CollectingCallback : public kelo::SessionCallback {
public:
    void onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) override {
        kelo::DefaultTextMessage text;
        output->populateTaskOutput(&text);
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text.getText() ? text.getText() : "(none)");
        changed_.notify_all();
    }
    void onException(kelo::KeloException& exception) override {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(std::string("exception ") + exception.what());
        changed_.notify_all();
    }
    // The texts once count of them came (or what came within a minute).
    std::vector<std::string> await(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return texts_.size() >= count; });
        return texts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

// A client as the diagnostic tools are: the ready-made credential callback,
// an asynchronous session (flags 9) whose results arrive in its callback.
TEST_F(ClientThroughStackTest, AsynchronousSessionDeliversResultsToItsCallback) {

    setenv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING, 1);
    setenv("APIDEBUG_BYPASS_RUD", "true", 1);
    setenv("LUM_HOST", "127.0.0.1", 1);
    setenv("LUM_PORT", std::to_string(director->port()).c_str(), 1);
    kelo::initialize();
    {
        kelo::DefaultSecurityCallback alice("alice", "alice-pw");
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(nullptr, "app1", &alice));
        // The director's security library found the user in the token
        // built from the callback's answers.
        const std::string connect = director->awaitLine("connect ");
        EXPECT_NE(std::string::npos, connect.find(" app1 alice id=")) << connect;

        CollectingCallback results;
        kelo::SessionCreationAttributes attributes;
        attributes.setSessionFlags(9);
        attributes.setSessionCallback(&results);
        kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
        for (const char* text : {"one", "two", "three"}) {
            kelo::DefaultTextMessage input(text);
            kelo::KeloSmartPtr<kelo::TaskInputHandle> handle(session->sendTaskInput(&input, false));
            EXPECT_EQ(3, handle->waitForSubmissionComplete(60, true));
        }
        std::vector<std::string> received = results.await(3);
        std::sort(received.begin(), received.end());
        EXPECT_EQ((std::vector<std::string>{"one", "three", "two"}), received);
    }
    kelo::uninitialize();
}

// A client that returns from main with its connection, its session and the
// API still open, tasks on their way: the process ends on its own, without a
// crash, every time.
TEST_F(ClientThroughStackTest, AClientThatExitsWithoutUninitialisingEndsCleanly) {
    for (int run = 0; run < 5; ++run) {
        testing_util::TempDir dir;
        testing_util::ChildProcess client({EXITING_CLIENT, "alice", "alice-pw", "20"},
                                          {{"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING},
                                           {"APIDEBUG_BYPASS_RUD", "true"},
                                           {"LUM_HOST", "127.0.0.1"},
                                           {"LUM_PORT", std::to_string(director->port())}},
                                          dir.path(), dir.file("out.txt"));
        EXPECT_EQ(0, client.wait(60000)) << run << ": " << testing_util::readFile(dir.file("out.txt"));
        EXPECT_NE(std::string::npos, testing_util::readFile(dir.file("out.txt")).find("sent\n")) << run;
    }
}

}  // namespace
