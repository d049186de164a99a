// The lookup cache, the native call guard and the conversion of error
// objects into Java exceptions, in a JVM.
#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/JavaText.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace kelojni;

class JavaRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, JavaLookupService::initialize(jtest::env())); }

    jtest::LocalFrame frame;
};

ErrorPtr newError(int32_t code, const char* description) {
    ErrorPtr error;
    EXPECT_EQ(0, keloCreateException(code, description, "JavaRuntimeTest", 1, &error));
    return error;
}

std::string lastDescription(int32_t* code = nullptr) {
    ErrorPtr error;
    keloGetException(&error);
    if (error.isNull()) return "<none>";
    const char* text = nullptr;
    error->getDescription(&text);
    if (code) error->getCode(code);
    return text ? text : "";
}

TEST_F(JavaRuntimeTest, InitializeLooksUpOnceUntilCleanedUp) {
    JNIEnv* env = jtest::env();
    const int before = JavaLookupService::lookupCount();
    EXPECT_EQ(0, JavaLookupService::initialize(env));
    EXPECT_EQ(before, JavaLookupService::lookupCount()) << "a second initialize looks nothing up";

    EXPECT_EQ(0, JavaLookupService::cleanup(env));
    EXPECT_FALSE(JavaLookupService::isInitialised());
    EXPECT_EQ(0, JavaLookupService::cleanup(env)) << "cleanup is idempotent";
    EXPECT_EQ(0, JavaLookupService::initialize(env));
    EXPECT_EQ(before + 1, JavaLookupService::lookupCount());
    EXPECT_TRUE(JavaLookupService::isInitialised());
    EXPECT_TRUE(env->IsSameObject(JavaLookupService::javaClass(JavaClassId::KeloException),
                                  jtest::findClass("com/corvane/voralis/kelo/KeloException")));
}

TEST_F(JavaRuntimeTest, AnErrorReachesJavaWithItsMessageId) {
    JNIEnv* env = jtest::env();
    jthrowable thrown = createJavaException(newError(static_cast<int32_t>(0x86004E35u), "missing: CURL"), env);
    ASSERT_NE(nullptr, thrown);
    EXPECT_EQ(20021, jtest::callInt(thrown, "getErrorCode", "()I"));
    EXPECT_EQ("missing: CURL", jtest::text(static_cast<jstring>(
                                   jtest::callObject(thrown, "getMessage", "()Ljava/lang/String;"))));
    EXPECT_EQ(nullptr, jtest::callObject(thrown, "getCause", "()Ljava/lang/Throwable;"));
}

TEST_F(JavaRuntimeTest, AnAttachedApplicationErrorBecomesTheCause) {
    JNIEnv* env = jtest::env();
    ErrorPtr error = newError(static_cast<int32_t>(0x86000123u), "the service failed");
    const bool attached = true;
    const int32_t appCode = 42;
    ASSERT_EQ(0, error->setAttribute(__constIsAppErrorAttached(), &attached));
    ASSERT_EQ(0, error->setAttribute(__constAppErrorCode(), &appCode));
    ASSERT_EQ(0, error->setAttribute(__constAppErrorMsg(), "M"));
    ASSERT_EQ(0, error->setAttribute(__constAppErrorType(), "FailureException"));

    jthrowable thrown = createJavaException(error, env);
    ASSERT_NE(nullptr, thrown);
    EXPECT_EQ(0x123, jtest::callInt(thrown, "getErrorCode", "()I"));
    jobject cause = jtest::callObject(thrown, "getCause", "()Ljava/lang/Throwable;");
    ASSERT_NE(nullptr, cause);
    EXPECT_TRUE(env->IsInstanceOf(cause, jtest::findClass("com/corvane/voralis/kelo/KeloException")));
    EXPECT_EQ("M", jtest::text(static_cast<jstring>(jtest::callObject(cause, "getMessage", "()Ljava/lang/String;"))));
    EXPECT_EQ(42, jtest::callInt(cause, "getErrorCode", "()I"));
    EXPECT_EQ("FailureException",
              jtest::text(static_cast<jstring>(jtest::callObject(cause, "getErrorType", "()Ljava/lang/String;"))));
}

TEST_F(JavaRuntimeTest, TheGuardKeepsEveryKindOfFailureAsTheLastException) {
    struct Case {
        const char* name;
        void (*body)();
        int32_t code;
        const char* description;
    } cases[] = {
        {"an error object keeps its code and text",
         [] { raiseError(static_cast<int32_t>(0x86004E47u), "short read", "JavaRuntimeTest", 1); },
         static_cast<int32_t>(0x86004E47u), "short read"},
        {"an integer code gets the no-details text", [] { throw static_cast<int32_t>(0x86004E99u); },
         static_cast<int32_t>(0x86004E99u), "... no additional details available"},
        {"anything else is unexpected", [] { throw std::runtime_error("boom"); }, static_cast<int32_t>(0x80000001u),
         "Unexpected Exception Caught"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, guarded("JavaRuntimeTest", __LINE__, c.body));
        int32_t code = 0;
        EXPECT_EQ(c.description, lastDescription(&code));
        EXPECT_EQ(c.code, code);
    }
    EXPECT_EQ(0, guarded("JavaRuntimeTest", __LINE__, [] {}));
}

TEST_F(JavaRuntimeTest, AReportWithoutALastExceptionSaysSo) {
    JNIEnv* env = jtest::env();
    ErrorPtr none;
    keloGetException(&none);  // the slot is empty now
    reportToJava(env, static_cast<int32_t>(0x86004E99u), "JavaRuntimeTest", 7);
    jthrowable thrown = jtest::takeException();
    ASSERT_NE(nullptr, thrown);
    EXPECT_EQ(0x4E99, jtest::callInt(thrown, "getErrorCode", "()I"));
    EXPECT_EQ("No KeloException Found",
              jtest::text(static_cast<jstring>(jtest::callObject(thrown, "getMessage", "()Ljava/lang/String;"))));

    reportToJava(env, 0, "JavaRuntimeTest", 8);
    EXPECT_EQ(nullptr, jtest::takeException()) << "success throws nothing";
}

TEST_F(JavaRuntimeTest, AutoStringOfNullTouchesNoJni) {
    JavaAutoString nothing(nullptr, nullptr);  // a JNI call would crash on the null environment
    nothing.get();
    EXPECT_EQ(nullptr, nothing.c_str());
    EXPECT_EQ(0, nothing.getLength());

    JavaAutoString text(jtest::env(), jtest::javaString("caf\xC3\xA9"));
    text.get();
    EXPECT_STREQ("caf\xC3\xA9", text.c_str());
    EXPECT_EQ(5, text.getLength()) << "bytes, not characters";
}

TEST_F(JavaRuntimeTest, AThrowableIsDescribedAndCleared) {
    JNIEnv* env = jtest::env();
    jtest::callStaticVoid("kelotest/Probe", "fail", "(Ljava/lang/String;)V", jtest::javaString("broken"));
    jthrowable pending = env->ExceptionOccurred();
    ASSERT_NE(nullptr, pending);
    std::string text;
    describeJavaThrowable(pending, env, text);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ("java.lang.IllegalStateException: broken", text);
}

}  // namespace
