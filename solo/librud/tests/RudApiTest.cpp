#include "rud.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testing_util::ScopedEnv;

// The answer as a string, or "<null>"; frees it the way callers do.
std::string confParam(const char* name) {
    char* value = rud_getconfparam(name, 0);
    std::string text = value ? value : "<null>";
    rud_free_string(&value);
    EXPECT_EQ(nullptr, value);
    return text;
}

TEST(RudConfParamTest, AnswersTheEnvironment) {
    struct Case {
        const char* variable;
        const char* value;  // null: unset
        const char* asked;
        const char* expected;
    } cases[] = {
        {"ANK_LIBDIR", "/opt/kelo/lib", "ANK_LIBDIR", "/opt/kelo/lib"},
        {"ANK_LIBDIR", nullptr, "ANK_LIBDIR", "<null>"},
        {"ANK_SEC_PLUGIN", nullptr, "ANK_SEC_PLUGIN", "sec_kelo_default"},
        {"ANK_SEC_PLUGIN", "", "ANK_SEC_PLUGIN", ""},
        {"ANK_SEC_PLUGIN", "mine", "ANK_SEC_PLUGIN", "mine"},
        {"ank_sec_plugin", nullptr, "ank_sec_plugin", "<null>"},
    };
    for (const Case& c : cases) {
        ScopedEnv env(c.variable, c.value);
        EXPECT_EQ(c.expected, confParam(c.asked)) << c.asked << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST(RudConfParamTest, EachAnswerIsANewCopy) {
    ScopedEnv env("ANK_EVENT_MASK", "LOG_INFO");
    char* first = rud_getconfparam("ANK_EVENT_MASK", 0);
    char* second = rud_getconfparam("ANK_EVENT_MASK", 0);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_NE(std::getenv("ANK_EVENT_MASK"), first);
    rud_free_string(&first);
    rud_free_string(&second);
}

TEST(RudConfParamTest, NullNameAndNullFreesAreHarmless) {
    EXPECT_EQ(nullptr, rud_getconfparam(nullptr, 0));
    rud_free_string(nullptr);
    char* none = nullptr;
    rud_free_string(&none);
    EXPECT_EQ(nullptr, none);
}

TEST(RudHandleTest, OpenUnameVerifyClose) {
    int unused = 0;
    rud_handle* handle = rud_open(&unused);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(nullptr, rud_uname(handle));
    EXPECT_EQ(0, rud_verifyconsumerpath(handle, "invalid", ""));
    EXPECT_EQ(0, rud_verifyconsumerpath(nullptr, nullptr, nullptr));
    rud_close(handle);
    rud_close(nullptr);
}

}  // namespace
