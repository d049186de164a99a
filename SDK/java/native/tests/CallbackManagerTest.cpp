// The callback managers with the Java pool's real workers: posting
// threads wait for their own events, which Java worker threads run.
#include "SDK/java/native/tests/CallbackTestSupport.h"
#include "testing/Eventually.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/KeloCallbackManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace kelojni;
using testing_util::eventually;

// Journals its name when it runs; may wait at a gate, or leave a Java
// exception pending as a careless Java callback would.
class ProbeEvent : public KeloCallbackEvent {
public:
    ProbeEvent(std::string name, jtest::Journal& journal) : name(std::move(name)), journal(journal) {}
    jtest::Gate* holdAt = nullptr;
    bool leaveJavaException = false;

    int32_t process(JNIEnv* env, KeloCallbackThreadSyncObj*) override {
        journal.add(name);
        if (holdAt) holdAt->pass();
        if (leaveJavaException) {
            jclass probe = env->FindClass("kelotest/Probe");
            jmethodID fail = env->GetStaticMethodID(probe, "fail", "(Ljava/lang/String;)V");
            jstring text = env->NewStringUTF("left pending");
            env->CallStaticVoidMethod(probe, fail, text);
        }
        return 0;
    }

private:
    std::string name;
    jtest::Journal& journal;
};

class CallbackManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, JavaLookupService::initialize(jtest::env())); }

    // A manager with a Java pool of count workers.
    KeloCallbackManager* pool(const char* typeName, int count) {
        jtest::callStaticVoid("kelotest/Probe", "startPool", "(Ljava/lang/String;I)V", jtest::javaString(typeName),
                              count);
        EXPECT_EQ(nullptr, jtest::takeException());
        return KeloCallbackManager::getInstance(typeName);
    }

    std::string uncaught() {
        jobject text = nullptr;
        jclass probe = jtest::findClass("kelotest/Probe");
        text = jtest::env()->CallStaticObjectMethod(
            probe, jtest::env()->GetStaticMethodID(probe, "uncaught", "()Ljava/lang/String;"));
        return jtest::text(static_cast<jstring>(text));
    }

    jtest::LocalFrame frame;
};

TEST_F(CallbackManagerTest, CreateMakesTheSyncObjectsOnce) {
    struct Case {
        const char* typeName;
        uint32_t first;
        uint32_t second;
        uint32_t count;
    } cases[] = {
        {"count-zero", 0, 0, 1},
        {"count-three", 3, 3, 3},
        {"count-kept", 2, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        KeloCallbackManager* manager = KeloCallbackManager::getInstance(c.typeName);
        manager->create(c.first);
        manager->create(c.second);
        EXPECT_EQ(c.count, manager->getCount());
        EXPECT_EQ(manager, KeloCallbackManager::getInstance(c.typeName)) << "one manager per type name";
    }
}

TEST_F(CallbackManagerTest, PostFirstGoesAheadOfWaitingEventsAndTailPostsKeepTheirOrder) {
    KeloCallbackManager* manager = pool("order", 1);
    jtest::Journal journal;
    jtest::Gate gate;
    ProbeEvent held("X", journal);
    held.holdAt = &gate;
    std::thread holder([&] { EXPECT_NE(nullptr, manager->post(&held)); });
    ASSERT_TRUE(journal.waitFor(1)) << "the only worker runs X";

    ProbeEvent a("A", journal), b("B", journal), c("C", journal);
    std::vector<std::thread> posters;
    auto postInTurn = [&](ProbeEvent& event, bool first, size_t waiting) {
        posters.emplace_back([&, first] { EXPECT_NE(nullptr, first ? manager->postFirst(&event) : manager->post(&event)); });
        ASSERT_TRUE(eventually([&] { return manager->waitingEvents() == waiting; }, 60000));
    };
    postInTurn(a, false, 1);
    postInTurn(b, false, 2);
    postInTurn(c, true, 3);
    gate.open();
    for (std::thread& poster : posters) poster.join();
    holder.join();
    EXPECT_EQ((std::vector<std::string>{"X", "C", "A", "B"}), journal.snapshot());
}

TEST_F(CallbackManagerTest, AJavaExceptionLeftPendingIsClearedAndTheNextEventRuns) {
    KeloCallbackManager* manager = pool("pending", 1);
    jtest::Journal journal;
    ProbeEvent careless("careless", journal), next("next", journal);
    careless.leaveJavaException = true;
    std::thread([&] { EXPECT_NE(nullptr, manager->post(&careless)); }).join();
    std::thread([&] { EXPECT_NE(nullptr, manager->post(&next)); }).join();
    EXPECT_EQ((std::vector<std::string>{"careless", "next"}), journal.snapshot());
    EXPECT_EQ("", uncaught()) << "nothing reached the worker's Java code";
}

TEST_F(CallbackManagerTest, AWorkerBeyondTheSyncObjectsGetsAnError) {
    // A manager of a type name makes its sync objects once: each run of the case has a type of its own.
    static int runs = 0;
    const std::string type = "four-" + std::to_string(++runs);
    KeloCallbackManager* manager = KeloCallbackManager::getInstance(type.c_str());
    manager->create(3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(nullptr, manager->getNextSyncObj());
    const jlong fourth = jtest::callStaticLong("com/corvane/voralis/kelo/KeloCallbackThreadPool", "nativeGetNextSyncObj",
                                               "(Ljava/lang/String;)J", jtest::javaString(type.c_str()));
    EXPECT_EQ(0, fourth);
    jthrowable thrown = jtest::takeException();
    ASSERT_NE(nullptr, thrown);
    EXPECT_EQ(20761, jtest::callInt(thrown, "getErrorCode", "()I"));
}

TEST_F(CallbackManagerTest, ShutdownReleasesWaitingPostersAndWorkersAndRefusesNewPosts) {
    // A pool of a type name stays shut down: each run of the case has a type of its own.
    static int runs = 0;
    const std::string type = "shut-" + std::to_string(++runs);
    KeloCallbackManager* manager = pool(type.c_str(), 1);
    jtest::Journal journal;
    jtest::Gate gate;
    ProbeEvent held("X", journal), waiting("waiting", journal), late("late", journal);
    held.holdAt = &gate;
    KeloCallbackThreadSyncObj* ranX = nullptr;
    std::thread holder([&] { ranX = manager->post(&held); });
    ASSERT_TRUE(journal.waitFor(1));
    KeloCallbackThreadSyncObj* ranWaiting = reinterpret_cast<KeloCallbackThreadSyncObj*>(1);
    std::thread poster([&] { ranWaiting = manager->post(&waiting); });
    ASSERT_TRUE(eventually([&] { return manager->waitingEvents() == 1; }, 60000));

    manager->shutdown();
    poster.join();
    EXPECT_EQ(nullptr, ranWaiting) << "a poster waiting for an idle worker returns null";
    EXPECT_EQ(nullptr, manager->post(&late)) << "a post after shutdown returns at once";
    gate.open();
    holder.join();
    EXPECT_NE(nullptr, ranX) << "the event a worker had taken still completes";
    EXPECT_EQ((std::vector<std::string>{"X"}), journal.snapshot()) << "neither dropped event ran";

    // A shut-down sync object lets its worker through at once, every time.
    const jlong handle = static_cast<jlong>(reinterpret_cast<intptr_t>(ranX));
    for (int i = 0; i < 3; ++i)
        jtest::callStaticVoid("com/corvane/voralis/kelo/KeloCallbackWorkerThread", "nativeWaitForCallbackEvent", "(J)V",
                              handle);
    jtest::callStaticVoid("kelotest/Probe", "shutdownPool", "(Ljava/lang/String;)V", jtest::javaString(type.c_str()));
    EXPECT_EQ(nullptr, jtest::takeException()) << "the pool's worker left";
    EXPECT_EQ("", uncaught());
}

}  // namespace
