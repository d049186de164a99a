#include "base/ErrorCodes.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tep;
using testing_util::LogCollector;

namespace {

class ServicePropertyControlTest : public ::testing::Test {
protected:
    ServicePropertyControlTest() : property("key", 2) {
        property.init("App", "3", "", "LINUX");
        property.setServiceName("S");
    }

    ServiceProperty property;
};

const ServiceMethod ALL_METHODS[] = {METHOD_REGISTER,        METHOD_REREGISTER,    METHOD_CREATE_SERVICE,
                                     METHOD_SESSION_ENTER,   METHOD_INVOKE,        METHOD_SESSION_LEAVE,
                                     METHOD_DESTROY_SERVICE, METHOD_SESSION_UPDATE};

// Every answer the lookups give, for comparing a property before and after a call.
std::vector<int32_t> answers(const ServiceProperty& p) {
    std::vector<int32_t> all;
    for (ServiceMethod m : ALL_METHODS) {
        all.insert(all.end(),
                   {p.getActionOnSIForServiceTimeout(m), p.getActionOnWorkloadForServiceTimeout(m),
                    p.getDebugActionForServiceTimeout(m), p.getMethodTimeout(m), p.getActionOnSIForServiceExit(m),
                    p.getActionOnWorkloadForServiceExit(m), p.getDebugActionForServiceExit(m)});
        for (int32_t code : {0, 3, 7}) {
            all.insert(all.end(),
                       {p.getActionOnSIForServiceReturn(m, code), p.getActionOnWorkloadForServiceReturn(m, code),
                        p.getDebugActionForServiceReturn(m, code)});
            for (ExceptionType t : {FAILURE_FATAL, FAILURE_FAILURE})
                all.insert(all.end(), {p.getActionOnSIForServiceException(m, t, code),
                                       p.getActionOnWorkloadForServiceException(m, t, code),
                                       p.getDebugActionForServiceException(m, t, code)});
        }
    }
    all.push_back(p.getDebugSetting());
    return all;
}

TEST_F(ServicePropertyControlTest, RefusedSettingsRaiseTheirCodeAndLeaveTheTablesAlone) {
    // Something in every table first, so that a partial store would show.
    property.setServiceTimeoutActions("invoke", "30", "blockHost", "fail", "none");
    property.setServiceExitActions("invoke", "keepAlive", "succeed", "none");
    property.setServiceReturnActions("invoke", "1:5", "restartService", "", "");
    property.setServiceExceptionActions("invoke", "fatal", "1", "restartService", "", "");
    property.setDebugSetting("full");
    const std::vector<int32_t> before = answers(property);

    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t code;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"return list with a letter",
         [&] { property.setServiceReturnActions("invoke", "1,a", "restart", "", ""); },
         0x8A009C86,
         {"Return code", "invoke", "restart", "1,a"}},
        {"exception list with a letter after ^",
         [&] { property.setServiceExceptionActions("invoke", "fatal", "^x", "keepAlive", "", ""); },
         0x8A009C86,
         {"Exception code", "invoke", "keepAlive", "^x"}},
        {"negative time-out",
         [&] { property.setServiceTimeoutActions("invoke", "-1", "restart", "", ""); },
         0x8A009C89,
         {"Timeout", "invoke", "", "restart"}},
        {"unknown time-out method",
         [&] { property.setServiceTimeoutActions("foo", "10", "", "", ""); },
         0x8A009C89,
         {"Timeout", "foo", "", ""}},
        {"unknown exit method",
         [&] { property.setServiceExitActions("", "blockHost", "", ""); },
         0x8A009C89,
         {"Exit", "", "", "blockHost"}},
        {"unknown return method",
         [&] { property.setServiceReturnActions("run", "1", "keepAlive", "", ""); },
         0x8A009C89,
         {"Return code", "run", "keepAlive", "1"}},
        {"unknown exception type",
         [&] { property.setServiceExceptionActions("invoke", "severe", "2", "keepAlive", "", ""); },
         0x8A009C89,
         {"Exception code", "invoke", "2", "keepAlive"}},
        {"debug action None on a return",
         [&] { property.setServiceReturnActions("invoke", "1", "keepAlive", "", "None"); },
         0x8A009CAD,
         {"None", "S", "Return code", "invoke", "1"}},
        {"debug action on a time-out",
         [&] { property.setServiceTimeoutActions("invoke", "5", "", "", "all"); },
         0x8A009CAD,
         {"all", "S", "Timeout", "invoke", "N/A"}},
        {"debug action on an exit",
         [&] { property.setServiceExitActions("invoke", "", "", "None"); },
         0x8A009CAD,
         {"None", "S", "Exit", "invoke", "N/A"}},
        {"debug action on an exception",
         [&] { property.setServiceExceptionActions("invoke", "failure", "3", "", "", "write"); },
         0x8A009CAD,
         {"write", "S", "Exception code", "invoke", "3"}},
        {"debug setting", [&] { property.setDebugSetting("x"); }, 0x8A009CAE, {"x", "S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RaisedError raised = raisedBy(c.call);
        EXPECT_EQ(code(c.code), raised.code);
        EXPECT_EQ(c.arguments, raised.arguments);
        EXPECT_EQ(before, answers(property));
    }
}

TEST_F(ServicePropertyControlTest, ErrorsNameTheirLocationAndFillTheirCatalogueText) {
    try {
        property.setDebugSetting("Full");
        FAIL() << "no exception";
    } catch (VorException* e) {
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        delete e;
        EXPECT_EQ(0u, std::string(error->getLocation().c_str()).rfind("TepServiceProperty:", 0));
        EXPECT_STREQ("", error->getName().c_str());
        EXPECT_STREQ("The debugSetting Full of service S is neither none, customized nor full.",
                     vor::formatMessageArgs(vor::messageId(error->getCode()), error->getArguments()).c_str());
    }
}

TEST_F(ServicePropertyControlTest, DebugSettingIsCustomizedUntilSetAndNoneWhenEmpty) {
    EXPECT_EQ(DEBUG_SETTING_CUSTOMIZED, property.getDebugSetting());
    property.setDebugSetting("");
    EXPECT_EQ(DEBUG_SETTING_NONE, property.getDebugSetting());
    property.setDebugSetting("full");
    EXPECT_EQ(DEBUG_SETTING_FULL, property.getDebugSetting());
}

TEST_F(ServicePropertyControlTest, AnEmptyReturnListIsCodeZeroAndTheFallbackForEveryCode) {
    property.setServiceReturnActions("invoke", "", "blockHost", "fail", "");
    property.setServiceReturnActions("invoke", "9", "restartService", "", "");
    property.setServiceReturnActions("invoke", "8:10", "keepAlive", "", "");
    for (int32_t code : {0, 1, 42, -5}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SI_BLOCK_HOST, property.getActionOnSIForServiceReturn(METHOD_INVOKE, code));
        EXPECT_EQ(WORKLOAD_FAIL, property.getActionOnWorkloadForServiceReturn(METHOD_INVOKE, code));
    }
    // A named code goes to its first entry; the later entry naming it again is never reached.
    EXPECT_EQ(SI_RESTART_SERVICE, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 9));
    EXPECT_EQ(SI_KEEP_ALIVE, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 10));
}

TEST_F(ServicePropertyControlTest, MethodTimeouts) {
    EXPECT_EQ(60, property.getMethodTimeout(METHOD_REGISTER));
    EXPECT_EQ(180, property.getMethodTimeout(METHOD_REREGISTER));
    EXPECT_EQ(0, property.getMethodTimeout(METHOD_INVOKE));
    property.setServiceTimeoutActions("register", "20", "", "", "");
    property.setServiceTimeoutActions("sessionEnter", "45", "", "", "");
    property.setServiceTimeoutActions("invoke", "10", "", "", "");
    property.setServiceTimeoutActions("invoke", "12", "", "", "");
    property.setServiceTimeoutActions("createService", "x", "", "", "");
    EXPECT_EQ(20, property.getMethodTimeout(METHOD_REGISTER));
    EXPECT_EQ(60, property.getMethodTimeout(METHOD_REREGISTER));
    EXPECT_EQ(45, property.getMethodTimeout(METHOD_SESSION_UPDATE));
    EXPECT_EQ(12, property.getMethodTimeout(METHOD_INVOKE));
    EXPECT_EQ(0, property.getMethodTimeout(METHOD_CREATE_SERVICE));
}

TEST_F(ServicePropertyControlTest, UnconfiguredLookupsAnswerTheBuiltInDefaults) {
    struct Row {
        ServiceMethod method;
        SiAction timeoutOnSI;
        WorkloadAction timeoutOnWorkload;
        DebugAction timeoutDebug;
        SiAction returnOnSI;
        WorkloadAction returnOnWorkload;
        SiAction exceptionOnSI;
        WorkloadAction fatalOnWorkload;
        WorkloadAction failureOnWorkload;
    };
    const DebugAction W = DEBUG_ACTION_WRITE_REPLAY_FILES;
    const Row rows[] = {
        {METHOD_REGISTER, SI_BLOCK_HOST, WORKLOAD_UNKNOWN, W, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, SI_ACTION_UNKNOWN,
         WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
        {METHOD_REREGISTER, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, DEBUG_ACTION_NOT_SET, SI_ACTION_UNKNOWN,
         WORKLOAD_UNKNOWN, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
        {METHOD_CREATE_SERVICE, SI_BLOCK_HOST, WORKLOAD_UNKNOWN, W, SI_KEEP_ALIVE, WORKLOAD_UNKNOWN, SI_BLOCK_HOST,
         WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
        {METHOD_SESSION_ENTER, SI_BLOCK_HOST, WORKLOAD_RETRY, W, SI_KEEP_ALIVE, WORKLOAD_SUCCEED, SI_KEEP_ALIVE,
         WORKLOAD_FAIL, WORKLOAD_RETRY},
        {METHOD_INVOKE, SI_RESTART_SERVICE, WORKLOAD_RETRY, W, SI_KEEP_ALIVE, WORKLOAD_SUCCEED, SI_KEEP_ALIVE,
         WORKLOAD_FAIL, WORKLOAD_RETRY},
        {METHOD_SESSION_LEAVE, SI_RESTART_SERVICE, WORKLOAD_UNKNOWN, W, SI_KEEP_ALIVE, WORKLOAD_UNKNOWN, SI_KEEP_ALIVE,
         WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
        {METHOD_DESTROY_SERVICE, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, W, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN,
         SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
        // Its debug lookups read sessionEnter.
        {METHOD_SESSION_UPDATE, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, W, SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN,
         SI_ACTION_UNKNOWN, WORKLOAD_UNKNOWN, WORKLOAD_UNKNOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        const ServiceMethod m = row.method;
        EXPECT_EQ(row.timeoutOnSI, property.getActionOnSIForServiceTimeout(m));
        EXPECT_EQ(row.timeoutOnSI, property.getActionOnSIForServiceExit(m));
        EXPECT_EQ(row.timeoutOnWorkload, property.getActionOnWorkloadForServiceTimeout(m));
        EXPECT_EQ(row.timeoutOnWorkload, property.getActionOnWorkloadForServiceExit(m));
        EXPECT_EQ(row.timeoutDebug, property.getDebugActionForServiceTimeout(m));
        EXPECT_EQ(row.timeoutDebug, property.getDebugActionForServiceExit(m));
        EXPECT_EQ(row.returnOnSI, property.getActionOnSIForServiceReturn(m, 3));
        EXPECT_EQ(row.returnOnWorkload, property.getActionOnWorkloadForServiceReturn(m, 3));
        EXPECT_EQ(DEBUG_ACTION_NONE, property.getDebugActionForServiceReturn(m, 3));
        EXPECT_EQ(row.exceptionOnSI, property.getActionOnSIForServiceException(m, FAILURE_FATAL, 3));
        EXPECT_EQ(row.fatalOnWorkload, property.getActionOnWorkloadForServiceException(m, FAILURE_FATAL, 3));
        EXPECT_EQ(row.failureOnWorkload, property.getActionOnWorkloadForServiceException(m, FAILURE_FAILURE, 3));
        EXPECT_EQ(W, property.getDebugActionForServiceException(m, FAILURE_FAILURE, 3));
    }
}

TEST_F(ServicePropertyControlTest, SettersFillInWhatIsNotConfigured) {
    property.setServiceTimeoutActions("destroyService", "5", "", "", "");
    property.setServiceExitActions("invoke", "keepAlive", "", "none");
    property.setServiceReturnActions("register", "1", "", "", "");
    property.setServiceExceptionActions("createService", "failure", "1", "", "", "");
    property.setServiceExceptionActions("invoke", "fatal", "1", "", "", "");
    EXPECT_EQ(SI_ACTION_UNKNOWN, property.getActionOnSIForServiceTimeout(METHOD_DESTROY_SERVICE));
    EXPECT_EQ(DEBUG_ACTION_WRITE_REPLAY_FILES, property.getDebugActionForServiceTimeout(METHOD_DESTROY_SERVICE));
    EXPECT_EQ(SI_KEEP_ALIVE, property.getActionOnSIForServiceExit(METHOD_INVOKE));
    EXPECT_EQ(WORKLOAD_RETRY, property.getActionOnWorkloadForServiceExit(METHOD_INVOKE));
    EXPECT_EQ(DEBUG_ACTION_NONE, property.getDebugActionForServiceExit(METHOD_INVOKE));
    // A Return without actionOnSI stores keepAlive even for register; an
    // unconfigured method still answers 0.
    EXPECT_EQ(SI_KEEP_ALIVE, property.getActionOnSIForServiceReturn(METHOD_REGISTER, 1));
    EXPECT_EQ(SI_ACTION_UNKNOWN, property.getActionOnSIForServiceReturn(METHOD_DESTROY_SERVICE, 1));
    EXPECT_EQ(SI_BLOCK_HOST, property.getActionOnSIForServiceException(METHOD_CREATE_SERVICE, FAILURE_FAILURE, 1));
    EXPECT_EQ(SI_KEEP_ALIVE, property.getActionOnSIForServiceException(METHOD_INVOKE, FAILURE_FATAL, 1));
    EXPECT_EQ(WORKLOAD_FAIL, property.getActionOnWorkloadForServiceException(METHOD_INVOKE, FAILURE_FATAL, 1));
    // Exception entries are kept per type.
    EXPECT_EQ(WORKLOAD_RETRY, property.getActionOnWorkloadForServiceException(METHOD_INVOKE, FAILURE_FAILURE, 1));
}

TEST_F(ServicePropertyControlTest, ActionNamesIgnoreCaseAndKnowTheShortRestart) {
    for (const char* text : {"Restart", "RESTARTSERVICE", "restartService"}) {
        ServiceProperty p("k", 1);
        p.setServiceReturnActions("Invoke", "1", text, "", "");
        EXPECT_EQ(SI_RESTART_SERVICE, p.getActionOnSIForServiceReturn(METHOD_INVOKE, 1)) << text;
    }
}

TEST_F(ServicePropertyControlTest, UnnamedCodesFallBackToCodeZeroThenToTheDefaults) {
    property.setServiceReturnActions("invoke", "1:5", "restartService", "", "");
    const std::string unnamed = vor::formatMessage(40104, "7", "invoke", "S", "App").c_str();
    const std::string noDefault = vor::formatMessage(40105, "invoke", "S", "App").c_str();
    ASSERT_FALSE(unnamed.empty());
    ASSERT_FALSE(noDefault.empty());
    {
        LogCollector log("tep.backend.ServiceProperty");
        EXPECT_EQ(SI_RESTART_SERVICE, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 3));
        EXPECT_TRUE(log.contains("DEBUG",
                                 "ServiceReturn - configured action on SI for <invoke> is <restartService> "
                                 "for control code: 3"));
        EXPECT_EQ(SI_KEEP_ALIVE, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 7));
        EXPECT_EQ(WORKLOAD_SUCCEED, property.getActionOnWorkloadForServiceReturn(METHOD_INVOKE, 7));
        std::vector<std::string> catalogueLines;
        for (const LogCollector::Line& line : log.lines())
            if (line.message == unnamed || line.message == noDefault)
                catalogueLines.push_back(line.level + " " + line.message);
        const std::vector<std::string> expected = {"WARN " + unnamed, "DEBUG " + noDefault, "WARN " + unnamed,
                                                   "DEBUG " + noDefault};
        EXPECT_EQ(expected, catalogueLines);
    }
    property.setServiceReturnActions("invoke", "", "blockHost", "", "");
    LogCollector log("tep.backend.ServiceProperty");
    EXPECT_EQ(SI_RESTART_SERVICE, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 3));
    EXPECT_EQ(SI_BLOCK_HOST, property.getActionOnSIForServiceReturn(METHOD_INVOKE, 7));
    EXPECT_EQ(std::vector<std::string>{unnamed}, log.messagesAt("WARN"));
}

TEST_F(ServicePropertyControlTest, UnnamedExceptionCodesLogTheirCatalogueText) {
    LogCollector log("tep.backend.ServiceProperty");
    EXPECT_EQ(WORKLOAD_RETRY, property.getActionOnWorkloadForServiceException(METHOD_INVOKE, FAILURE_FAILURE, 4));
    EXPECT_TRUE(log.contains("WARN", vor::formatMessage(40106, "4", "failure", "invoke", "S", "App").c_str()));
    EXPECT_TRUE(log.contains("DEBUG", vor::formatMessage(40107, "failure", "invoke", "S", "App").c_str()));
    // The debug lookup of exceptions speaks for register as well.
    EXPECT_EQ(DEBUG_ACTION_WRITE_REPLAY_FILES,
              property.getDebugActionForServiceException(METHOD_REGISTER, FAILURE_FATAL, 4));
    EXPECT_TRUE(log.contains("WARN", vor::formatMessage(40106, "4", "fatal", "register", "S", "App").c_str()));
}

TEST(ControlCodeListTest, CodesInLists) {
    struct Case {
        const char* codes;
        int32_t code;
        bool expected;
    };
    const Case cases[] = {
        {"^", 0, true},     {"^", -3, true},      {"^", 12345, true},     {"^1:5", 0, true},       {"^1:5", 6, true},
        {"^1:5", 3, false}, {"5:1", 3, true},     {"5:1", 6, false},      {"1,,2", 2, true},       {"1,,2", 0, false},
        {" 4 ", 4, true},   {" 1 : 5 ", 5, true}, {"-3:-1", -2, true},    {"+7", 7, true},         {"", 0, false},
        {"1,2,3", 3, true}, {"1,2,3", 4, false},  {"10:20,30", 30, true}, {"10:20,30", 25, false},
        // A number ends at its token's end, never in the next token.
        {"7,8", 78, false}, {"1:,5", 3, false},   {"1:,5", 5, true},      {"2:,", 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ControlCodeSet(c.codes).contains(c.code)) << '"' << c.codes << "\" " << c.code;
}

TEST(ControlCodeListTest, ValidListsHoldOnlyNumbersRangesAndSeparators) {
    for (const char* codes : {"0", "^", "^1:5", " 1 , -2:+3 ", "1,,2"})
        EXPECT_EQ(0, raisedBy([&] { ServiceProperty::validateCodes(codes, "Return code", "invoke", "", ""); }).code)
            << codes;
    for (const char* codes : {"", "1;2", "0x10", "^^1", "1-a"})
        EXPECT_EQ(code(0x8A009C86),
                  raisedBy([&] { ServiceProperty::validateCodes(codes, "Return code", "invoke", "", ""); }).code)
            << codes;
}

TEST_F(ServicePropertyControlTest, LoadCheckWarnsForEveryMissingCodeZero) {
    property.setServiceReturnActions("invoke", "0", "keepAlive", "", "");
    property.setServiceExceptionActions("createService", "fatal", "^", "blockHost", "", "");
    LogCollector log("tep.backend.ServiceProperty");
    property.checkDefaultControlCode();
    const std::vector<std::string> warnings = log.messagesAt("WARN");
    EXPECT_EQ(10u, warnings.size());
    auto warned = [&](const std::string& text) {
        return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
    };
    EXPECT_TRUE(warned(vor::formatMessage(40105, "sessionLeave", "S", "App").c_str()));
    EXPECT_FALSE(warned(vor::formatMessage(40105, "invoke", "S", "App").c_str()));
    EXPECT_TRUE(warned(vor::formatMessage(40107, "failure", "createService", "S", "App").c_str()));
    EXPECT_FALSE(warned(vor::formatMessage(40107, "fatal", "createService", "S", "App").c_str()));
}

TEST_F(ServicePropertyControlTest, DefaultsOfTheSettersAreLoggedAtDebug) {
    LogCollector log("tep.backend.ServiceProperty");
    property.setServiceTimeoutActions("invoke", "30", "", "", "");
    EXPECT_TRUE(
        log.contains("DEBUG",
                     "ServiceProperty::setServiceTimeoutActions(): ServiceProperty::setServiceTimeoutActions(): The "
                     "customizedDebugAction is not configured for <Timeout>, method <invoke>  in service <S> of "
                     "application <App>. The default action <writeServiceEventReplayFiles> will be adopted."));
    property.setServiceReturnActions("sessionEnter", "2", "", "", "none");
    EXPECT_TRUE(log.contains("DEBUG",
                             "ServiceProperty::setServiceReturnActions(): The actionOnWorkload of the "
                             "control code <2> is not configured for <Return> of <sessionEnter>  in the "
                             "service <S> of the application <App>. The default action <succeed> will be "
                             "adopted."));
}

}  // namespace
