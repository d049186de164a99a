// The service container bridge in process: the proxy's slots called from a
// native thread, as the service driver calls them, answered by a Java
// container on the service pools' worker threads.
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaServiceContainerProxy.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/ServiceFakes.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

extern "C" JNIEXPORT jint JNICALL Java_com_corvane_voralis_kelo_ServiceContainer_nativeRun(JNIEnv* env, jobject container,
                                                                                          jint reserved);

namespace {

using namespace kelojni;

struct Outcome {
    int32_t result = 0;
    bool hasError = false;
    int32_t code = 0;
    std::string description;
    bool attached = false;
    int32_t appCode = 0;
    std::string appMessage;
    std::string appType;
    bool debugAction = true;
};

std::string textAttribute(kelo::IException* error, const char* name) {
    const char* text = nullptr;
    if (error->getAttribute(name, &text) < 0 || !text) return "";
    return text;
}

// Runs the call on a thread of its own and reads that thread's last error.
Outcome onDriverThread(const std::function<int32_t()>& call) {
    Outcome out;
    std::thread driver([&] {
        out.result = call();
        ErrorPtr error;
        keloGetException(&error);
        if (!error) return;
        out.hasError = true;
        error->getCode(&out.code);
        const char* description = nullptr;
        error->getDescription(&description);
        out.description = description ? description : "(null)";
        error->getAttribute(__constIsAppErrorAttached(), &out.attached);
        error->getAttribute(__constAppErrorCode(), &out.appCode);
        out.appMessage = textAttribute(error.get(), __constAppErrorMsg());
        out.appType = textAttribute(error.get(), __constAppErrorType());
        error->getAttribute(__constApplyDebugAction(), &out.debugAction);
    });
    driver.join();
    return out;
}

class ServiceBridgeTest : public ::testing::Test {
public:
    void SetUp() override {
        JNIEnv* env = jtest::env();
        ASSERT_EQ(0, JavaLookupService::initialize(env));
        for (const char* pool : {"ServiceType", "InterruptServiceType"}) {
            jtest::callStaticVoid("kelotest/Probe", "startPool", "(Ljava/lang/String;I)V", jtest::javaString(pool), 1);
            ASSERT_EQ(nullptr, jtest::takeException());
        }
        service = env->NewGlobalRef(jtest::newObject("kelotest/ScriptedService", "()V"));
        proxy.reset(new JavaServiceContainerProxy(service));
    }
    void TearDown() override {
        proxy->release(jtest::env());
        behave("ok");
    }

    void behave(const char* how) {
        jtest::callStaticVoid("kelotest/ScriptedService", "behave", "(Ljava/lang/String;)V", jtest::javaString(how));
    }
    std::string calls() {
        jclass cls = jtest::findClass("kelotest/ScriptedService");
        jmethodID id = jtest::env()->GetStaticMethodID(cls, "calls", "()Ljava/lang/String;");
        jstring text = static_cast<jstring>(jtest::env()->CallStaticObjectMethod(cls, id));
        EXPECT_EQ(nullptr, jtest::takeException());
        return jtest::text(text);
    }

    jobject service = nullptr;
    std::unique_ptr<JavaServiceContainerProxy> proxy;
    jtest::FakeServiceContext serviceContext;
    jtest::FakeSessionContext sessionContext;
    jtest::FakeTaskContext taskContext;
    jtest::LocalFrame frame{256};
};

TEST_F(ServiceBridgeTest, SlotsTurnJavaOutcomesIntoCodesAndErrorObjects) {
    struct Case {
        const char* name;
        const char* behaviour;
        std::function<int32_t(ServiceBridgeTest&)> slot;
        int32_t result;
        std::string description;
        bool attached;
        std::string javaCall;  // what the Java container saw; "" when it must not be called
    };
    const Case cases[] = {
        {"invoke throws FailureException", "failure",
         [](ServiceBridgeTest& t) { return t.proxy->invoke(&t.taskContext); }, int32_t(0x86004E55u),
         "com.corvane.voralis.kelo.FailureException: M", true, "invoke 4711/9 on ServiceType-worker-0"},
        {"createService throws RuntimeException", "runtime",
         [](ServiceBridgeTest& t) { return t.proxy->createService(&t.serviceContext); }, int32_t(0x86004E5Fu), "boom",
         false, "createService svc app1 null on ServiceType-worker-0"},
        {"destroyService throws FatalException", "fatal", [](ServiceBridgeTest& t) { return t.proxy->destroyService(); },
         int32_t(0xC6004E59u), "com.corvane.voralis.kelo.FatalException: F", true,
         "destroyService on ServiceType-worker-0"},
        {"bind returns normally", "ok", [](ServiceBridgeTest& t) { return t.proxy->sessionEnter(&t.sessionContext); }, 0,
         "", false, "bind 4711 on ServiceType-worker-0"},
        {"interrupt runs on its own pool", "ok",
         [](ServiceBridgeTest& t) { return t.proxy->interruptService(&t.serviceContext); }, 0, "", false,
         "interruptService 1 on InterruptServiceType-worker-0"},
        {"sessionUpdate is not implemented", "ok",
         [](ServiceBridgeTest& t) { return t.proxy->sessionUpdate(&t.sessionContext); }, int32_t(0x86004E38u),
         "The ServiceContainer::updateSession has no implementation in this release.", false, ""},
        {"the unversioned container is refused", "ok",
         [](ServiceBridgeTest& t) { return t.proxy->supportsInterface(__uuidofIServiceContainer()); },
         int32_t(0x86004E39u), std::string("Interface not supported - ") + __uuidofIServiceContainer(), false, ""},
        {"the versioned container is answered", "ok",
         [](ServiceBridgeTest& t) { return t.proxy->supportsInterface(__uuidofIVersionedServiceContainer2()); }, 0, "",
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        behave(c.behaviour);
        const Outcome out = onDriverThread([&] { return c.slot(*this); });
        EXPECT_EQ(c.result, out.result);
        EXPECT_EQ(c.javaCall, calls());
        if (c.result == 0) {
            EXPECT_FALSE(out.hasError) << out.description;
            continue;
        }
        ASSERT_TRUE(out.hasError);
        EXPECT_EQ(c.result, out.code);
        EXPECT_EQ(c.description, out.description);
        EXPECT_EQ(c.attached, out.attached);
        if (c.attached) {
            EXPECT_EQ(std::string(c.behaviour) == "failure" ? 42 : 7, out.appCode);
            EXPECT_EQ(std::string(c.behaviour) == "failure" ? "M" : "F", out.appMessage);
            // The type is the class's, as in C++.
            EXPECT_EQ(std::string(c.behaviour) == "failure" ? "FailureException" : "FatalException", out.appType);
            EXPECT_FALSE(out.debugAction);
        } else {
            EXPECT_EQ("", out.appMessage);
        }
    }
    EXPECT_EQ(1, serviceContext.refs);
    EXPECT_EQ(1, sessionContext.refs);
    EXPECT_EQ(1, taskContext.refs);
}

TEST_F(ServiceBridgeTest, ContextsComeBackAfterManyRoundsAndExpireWithTheirCallback) {
    const Outcome out = onDriverThread([&] {
        for (int round = 0; round < 1000; ++round) {
            int32_t result = proxy->createService(&serviceContext);
            result |= proxy->sessionEnter(&sessionContext);
            result |= proxy->invoke(&taskContext);
            result |= proxy->sessionLeave(&sessionContext);
            result |= proxy->interruptService(&serviceContext);
            if (result != 0) return result;
        }
        return 0;
    });
    EXPECT_EQ(0, out.result) << out.description;
    // The unbind's reference is given back as well as the others.
    EXPECT_EQ(1, serviceContext.refs);
    EXPECT_EQ(1, sessionContext.refs);
    EXPECT_EQ(1, taskContext.refs);
    jclass cls = jtest::findClass("kelotest/ScriptedService");
    const jint used = jtest::env()->CallStaticIntMethod(
        cls, jtest::env()->GetStaticMethodID(cls, "useContextsAfterCallbacks", "()I"));
    EXPECT_EQ(nullptr, jtest::takeException());
    EXPECT_EQ(20021, used);
}

TEST_F(ServiceBridgeTest, AttachedErrorBecomesTheThreadsLastError) {
    struct Case {
        const char* message;
        const char* exceptionClass;
        int32_t code;
        std::string description;
    };
    const Case cases[] = {
        {nullptr, "com/corvane/voralis/kelo/FailureException", int32_t(0x86004E51u), ""},
        {"fatal", "com/corvane/voralis/kelo/FatalException", int32_t(0xC6004E58u), "fatal"},
        {"other", "java/lang/RuntimeException", int32_t(0x86004E5Fu), "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exceptionClass);
        jtest::callVoid(service, "attach", "(Ljava/lang/String;Ljava/lang/Class;)V",
                        c.message ? jtest::javaString(c.message) : nullptr, jtest::findClass(c.exceptionClass));
        ASSERT_EQ(nullptr, jtest::takeException());
        ErrorPtr error;
        keloGetException(&error);
        ASSERT_TRUE(error);
        int32_t code = 0;
        error->getCode(&code);
        const char* description = nullptr;
        error->getDescription(&description);
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.description, description ? description : "(null)");
    }
}

// No instance manager named (this process has no __TEP_LISTENPORT_): the
// driver cannot start, and the native says so with -1 and a Java exception.
TEST_F(ServiceBridgeTest, RunWithoutAReachableDriverFailsWithAPendingException) {
    ASSERT_EQ(nullptr, std::getenv("__TEP_LISTENPORT_"));
    EXPECT_EQ(-1, Java_com_corvane_voralis_kelo_ServiceContainer_nativeRun(jtest::env(), service, 0));
    jthrowable thrown = jtest::takeException();
    ASSERT_NE(nullptr, thrown);
    EXPECT_TRUE(jtest::env()->IsInstanceOf(thrown, jtest::findClass("com/corvane/voralis/kelo/KeloException")))
        << jtest::describe(thrown);
    EXPECT_NE(0, jtest::callInt(thrown, "getErrorCode", "()I"));
    EXPECT_EQ("", calls());
}

}  // namespace
