// The session and security callback proxies as kelobase's threads call
// them, answered by Java callbacks on the pools' worker threads.
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaSecurityCallbackProxy.h"
#include "SDK/java/native/JavaSessionCallbackProxy.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/KelobaseInternals.h"
#include "SDK/java/native/tests/TestJvm.h"

#include "testing/RunInChild.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace kelojni;

struct Answer {
    int32_t result = 0;
    std::string bytes;
    bool bufferNull = true;
    int32_t length = -1;
    std::string error;
};

class CallbackProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        JNIEnv* env = jtest::env();
        ASSERT_EQ(0, JavaLookupService::initialize(env));
        startPool("SessionCallbackType", 1);
        startPool("SecurityConnectionCallbackType", 2);
        sessionCallback = env->NewGlobalRef(jtest::newObject("kelotest/RecordingSessionCallback", "()V"));
        session.reset(new JavaSessionCallbackProxy(sessionCallback));
    }

    void TearDown() override {
        session->release(jtest::env());
        if (security) security->release(jtest::env());
    }

    void startPool(const char* typeName, int count) {
        jtest::callStaticVoid("kelotest/Probe", "startPool", "(Ljava/lang/String;I)V", jtest::javaString(typeName),
                              count);
        ASSERT_EQ(nullptr, jtest::takeException());
    }

    void useSecurityCallback(const char* username, const char* password, const char* authname, const char* ttl,
                             bool holdUsername = false) {
        auto text = [](const char* value) { return value ? jtest::javaString(value) : nullptr; };
        jobject callback =
            jtest::newObject("kelotest/ScriptedSecurityCallback",
                             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V",
                             text(username), text(password), text(authname), text(ttl), holdUsername);
        security.reset(new JavaSecurityCallbackProxy(jtest::env()->NewGlobalRef(callback)));
    }

    // One credential request as kelobase's security context makes it; the
    // out parameters start with rubbish to show they are always set.
    Answer ask(int32_t kind) {
        Answer answer;
        void* buffer = reinterpret_cast<void*>(0x1);
        int32_t length = 99;
        answer.result = static_cast<kelo::IConnectionSecurityCallback*>(security.get())
                            ->supplyCredential(kind, &buffer, &length);
        answer.bufferNull = buffer == nullptr;
        answer.length = length;
        if (buffer && length > 0) answer.bytes.assign(static_cast<char*>(buffer), static_cast<size_t>(length));
        if (buffer) keloFreeSecurityBuffer(buffer);
        if (answer.result < 0) {
            ErrorPtr error;
            keloGetException(&error);
            const char* text = nullptr;
            if (error) error->getDescription(&text);
            answer.error = text ? text : "";
        }
        return answer;
    }

    std::string delivered() {
        return jtest::text(static_cast<jstring>(jtest::callObject(sessionCallback, "events", "()Ljava/lang/String;")));
    }

    int32_t handleEvent(int32_t kind, kelo::IObjectUnknown* data) {
        kelo::IObjectUnknown* objects[1] = {data};
        return static_cast<kelo::ISessionCallback*>(session.get())->handleEvent(kind, 1, objects);
    }

    std::string handleText(kelo::ITaskOutputHandle* handle) {
        char text[32];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
        return text;
    }

    jtest::LocalFrame frame;
    jobject sessionCallback = nullptr;
    std::unique_ptr<JavaSessionCallbackProxy> session;
    std::unique_ptr<JavaSecurityCallbackProxy> security;
};

TEST_F(CallbackProxyTest, DataThatIsNoTaskOutputIsRefusedWithoutCallingJava) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> notAnOutput;
    *(&notAnOutput) = jtest::newOutputStream();
    EXPECT_GT(0, handleEvent(1, notAnOutput.get()));
    EXPECT_EQ(0, handleEvent(3, notAnOutput.get())) << "other kinds are ignored";
    EXPECT_EQ("", delivered());
}

TEST_F(CallbackProxyTest, ResultsAndExceptionsReachJavaAndAThrowingCallbackDoesNotStopThem) {
    jtest::callVoid(sessionCallback, "setThrowOnResponse", "(Z)V", JNI_TRUE);
    kelo::ITaskOutputHandle* first = jtest::newTaskOutputHandle();
    kelo::ITaskOutputHandle* second = jtest::newTaskOutputHandle();
    EXPECT_EQ(0, handleEvent(1, first)) << "kelobase sees success although onResponse threw";
    EXPECT_EQ(0, handleEvent(1, second));

    ErrorPtr lost;
    ASSERT_EQ(0, keloCreateException(static_cast<int32_t>(0x86004E89u), "session lost", "CallbackProxyTest", 1, &lost));
    EXPECT_EQ(0, handleEvent(2, lost.get()));

    EXPECT_EQ("response " + handleText(first) + " true|response " + handleText(second) +
                  " true|exception session lost",
              delivered());
    // The Java side holds the references the handles came with; these are the test's own.
    first->Release();
    second->Release();
    first->Release();
    second->Release();
}

TEST_F(CallbackProxyTest, CredentialItemsComeFromTheJavaMethodsAsUtf8) {
    useSecurityCallback("user", "\xC3\xA9", nullptr, "throw");
    struct Case {
        const char* name;
        int32_t kind;
        int32_t result;
        std::string bytes;
        int32_t length;
        bool bufferNull;
        const char* inError;
    } cases[] = {
        {"user name", 1, 0, "user", 4, false, nullptr},
        {"a non-ASCII password counts bytes", 3, 0, "\xC3\xA9", 2, false, nullptr},
        {"null is an empty item", 2, 0, "", 0, false, nullptr},
        {"a method that throws gives no item and its text", 4, static_cast<int32_t>(0x86005117u), "", 0, true,
         "no answer today"},
        {"an unknown kind calls no Java method", 7, static_cast<int32_t>(0x80000001u), "", 0, true, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = ask(c.kind);
        EXPECT_EQ(c.result, answer.result);
        EXPECT_EQ(jtest::hex(c.bytes), jtest::hex(answer.bytes));
        EXPECT_EQ(c.length, answer.length);
        EXPECT_EQ(c.bufferNull, answer.bufferNull) << "an empty item is still a buffer of its own";
        if (c.inError) {
            EXPECT_NE(std::string::npos, answer.error.find(c.inError)) << answer.error;
        }
    }
}

TEST_F(CallbackProxyTest, EachAskingThreadGetsItsOwnAnswer) {
    // The pool is the process's, its size fixed when it is first made: a
    // fresh process, so that it is made here with two workers.
    testing_util::runInFreshChild([&] {
        // Two workers; the user name is answered only after the password, so
        // the two requests are in flight together and finish out of order.
        useSecurityCallback("first", "second", "", "", true);
        for (int round = 0; round < 1000; ++round) {
            Answer user, password;
            std::thread a([&] { user = ask(1); });
            std::thread b([&] { password = ask(3); });
            a.join();
            b.join();
            ASSERT_EQ("first", user.bytes) << "round " << round;
            ASSERT_EQ("second", password.bytes) << "round " << round;
        }
    });
}

// Shutdown is final for the process: this case comes last.
TEST_F(CallbackProxyTest, AfterShutdownNothingIsDeliveredAndNoCredentialIsMade) {
    // The callback pools are the process's and stay shut down: in a child, so
    // that later cases of the program still have them.
    testing_util::runInChild([&] {
        useSecurityCallback("user", "pw", "", "");
        jtest::callStaticVoid("kelotest/Probe", "shutdownPool", "(Ljava/lang/String;)V",
                              jtest::javaString("SessionCallbackType"));
        jtest::callStaticVoid("kelotest/Probe", "shutdownPool", "(Ljava/lang/String;)V",
                              jtest::javaString("SecurityConnectionCallbackType"));
        ASSERT_EQ(nullptr, jtest::takeException());

        kelo::ITaskOutputHandle* output = jtest::newTaskOutputHandle();
        EXPECT_EQ(0, handleEvent(1, output));
        EXPECT_EQ("", delivered());
        output->Release();

        const Answer answer = ask(1);
        EXPECT_EQ(static_cast<int32_t>(0x86005119u), answer.result);
        EXPECT_TRUE(answer.bufferNull);
        EXPECT_EQ(0, answer.length);
    });
}

}  // namespace
