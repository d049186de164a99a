/*
 * Pins down the conversions between the failure handling constants and their texts, in both
 * directions. Actions, results, service methods and failure types are parsed without regard to
 * case, while the two debug parsers match exactly. A text that a parser does not know gives 0, and
 * a number without a text gives "unknown", so such values do not survive a round trip.
 */
#include "messaging/wire/FailureHandling.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureHandlingTest, ParsingIgnoresCaseAndKnowsTheShortRestart) {
    for (const char* text : {"restart", "RESTART", "Restart", "restartService", "RESTARTSERVICE"})
        EXPECT_EQ(SI_RESTART_SERVICE, textToAction(text)) << text;
    // Each text goes through all four parsers, so a row also checks that the others answer 0:
    // "retry" is a result, but no action, method or failure type. "keep alive" shows that the
    // whole text has to match, blanks included.
    const struct {
        const char* text;
        int32_t action, result, method, failure;
    } cases[] = {
        {"keepalive", SI_KEEP_ALIVE, 0, 0, 0},   {"BlockHost", SI_BLOCK_HOST, 0, 0, 0},
        {"Succeed", 0, WORKLOAD_SUCCEED, 0, 0},  {"retry", 0, WORKLOAD_RETRY, 0, 0},
        {"FAIL", 0, WORKLOAD_FAIL, 0, 0},        {"REGISTER", 0, 0, METHOD_REGISTER, 0},
        {"createservice", 0, 0, METHOD_CREATE_SERVICE, 0}, {"SessionEnter", 0, 0, METHOD_SESSION_ENTER, 0},
        {"invoke", 0, 0, METHOD_INVOKE, 0},      {"sessionLeave", 0, 0, METHOD_SESSION_LEAVE, 0},
        {"destroyService", 0, 0, METHOD_DESTROY_SERVICE, 0}, {"sessionupdate", 0, 0, METHOD_SESSION_UPDATE, 0},
        {"Fatal", 0, 0, 0, FAILURE_FATAL},       {"failure", 0, 0, 0, FAILURE_FAILURE},
        {"", 0, 0, 0, 0},                        {"unknown", 0, 0, 0, 0},
        {"keep alive", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action, textToAction(c.text)) << c.text;
        EXPECT_EQ(c.result, textToResult(c.text)) << c.text;
        EXPECT_EQ(c.method, textToServiceMethod(c.text)) << c.text;
        EXPECT_EQ(c.failure, textToFailureType(c.text)) << c.text;
    }
}

TEST(FailureHandlingTest, TextForms) {
    // Parsing takes both "restart" and "restartService", but writing gives the long form.
    EXPECT_STREQ("restartService", actionToText(SI_RESTART_SERVICE).c_str());
    EXPECT_STREQ("keepAlive", actionToText(SI_KEEP_ALIVE).c_str());
    // 7 has no action text, nor do 2 and 9 below have a method text; the answer is a readable
    // word, not an empty string.
    EXPECT_STREQ("unknown", actionToText(static_cast<ActionOnSI>(7)).c_str());
    EXPECT_STREQ("fail", resultToText(WORKLOAD_FAIL).c_str());
    EXPECT_STREQ("unknown", serviceMethodToText(static_cast<ServiceMethod>(2)).c_str());
    EXPECT_STREQ("unknown", serviceMethodToText(static_cast<ServiceMethod>(9)).c_str());
    EXPECT_STREQ("sessionUpdate", serviceMethodToText(METHOD_SESSION_UPDATE).c_str());
    EXPECT_STREQ("fatal", failureTypeToText(FAILURE_FATAL).c_str());
    EXPECT_STREQ("unknown", debugActionToText(DEBUG_ACTION_NOT_SET).c_str());
    EXPECT_STREQ("writeServiceEventReplayFiles", debugActionToText(DEBUG_ACTION_WRITE_REPLAY_FILES).c_str());
    EXPECT_STREQ("unknown", debugSettingToText(DEBUG_SETTING_NOT_SET).c_str());
    EXPECT_STREQ("customized", debugSettingToText(DEBUG_SETTING_CUSTOMIZED).c_str());
}

TEST(FailureHandlingTest, DebugTextsAreExactAndEmptyMeansNotSet) {
    // "full" is a setting but no action, "none" is both, and "None" is neither, because case
    // counts here.
    const struct {
        const char* text;
        int32_t action, setting;
    } cases[] = {
        {"", DEBUG_ACTION_NOT_SET, DEBUG_SETTING_NOT_SET},
        {"none", DEBUG_ACTION_NONE, DEBUG_SETTING_NONE},
        {"None", 0, 0},
        {"full", 0, DEBUG_SETTING_FULL},
        {"Full", 0, 0},
        {"customized", 0, DEBUG_SETTING_CUSTOMIZED},
        {"writeServiceEventReplayFiles", DEBUG_ACTION_WRITE_REPLAY_FILES, 0},
        {"writeserviceeventreplayfiles", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action, textToDebugAction(c.text)) << c.text;
        EXPECT_EQ(c.setting, textToDebugSetting(c.text)) << c.text;
    }
}

}  // namespace
