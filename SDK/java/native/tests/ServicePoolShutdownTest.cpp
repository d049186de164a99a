// A program of its own: the service pool it shuts down stays shut down for
// the rest of the process. A call no Java worker ran is a failure, not a
// success without output.
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaServiceContainerProxy.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/ServiceFakes.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace kelojni;

TEST(ServicePoolShutdownTest, CallsAfterThePoolShutDownFail) {
    JNIEnv* env = jtest::env();
    jtest::LocalFrame frame;
    ASSERT_EQ(0, JavaLookupService::initialize(env));
    jtest::callStaticVoid("kelotest/Probe", "startPool", "(Ljava/lang/String;I)V", jtest::javaString("ServiceType"), 1);
    jtest::callStaticVoid("kelotest/Probe", "shutdownPool", "(Ljava/lang/String;)V", jtest::javaString("ServiceType"));
    ASSERT_EQ(nullptr, jtest::takeException());
    JavaServiceContainerProxy proxy(env->NewGlobalRef(jtest::newObject("kelotest/ScriptedService", "()V")));
    jtest::FakeTaskContext task;

    int32_t result = 0;
    int32_t code = 0;
    std::thread driver([&] {
        result = proxy.invoke(&task);
        ErrorPtr error;
        keloGetException(&error);
        if (error) error->getCode(&code);
    });
    driver.join();
    EXPECT_EQ(int32_t(0x86005119u), result);
    EXPECT_EQ(int32_t(0x86005119u), code);
    EXPECT_EQ(1, task.refs);
    proxy.release(env);
}

}  // namespace
