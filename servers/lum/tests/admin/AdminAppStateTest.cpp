// A real lum answering kelo:lumUnregisterApp, kelo:lumEnableApp and
// kelo:lumDisableApp by the application's state, and the mends: a bounded
// wait for the registration lock, a forced profile of another consumer, a
// disable that fails before any session manager is told, one audit line per
// record.
#include "servers/lum/tests/admin/AdminCommandStack.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <thread>

namespace {

using namespace lum_test;

std::string unregisterBody(const std::string& name, bool saveHist = false) {
    return "<kelo:lumUnregisterApp><appName>" + name + "</appName><saveHist>" + (saveHist ? "true" : "false") +
           "</saveHist></kelo:lumUnregisterApp>";
}

std::string enableBody(const std::string& name) {
    return "<kelo:lumEnableApp><appName>" + name + "</appName></kelo:lumEnableApp>";
}

std::string disableBody(const std::string& name, bool saveWorkload = false) {
    return "<kelo:lumDisableApp>" + (name.empty() ? std::string() : "<appName>" + name + "</appName>") +
           "<saveWorkload>" + (saveWorkload ? "true" : "false") + "</saveWorkload></kelo:lumDisableApp>";
}

std::string faultOf(const std::string& answer) { return elementText(answer, "faultstring"); }

bool emptyAnswer(const std::string& answer, const std::string& element) {
    return answer.find("HTTP/1.1 200 ") == 0 &&
           testing_util::regexSearch(answer, testing_util::Regex("<kelo:" + element + "( */>|></kelo:" + element + ">)"));
}

class AppStateTest : public AdminCommandStack {
protected:
    // Registered disabled: its consumer is held by another enabled application.
    void registerDisabled(const std::string& name, const std::string& holder, const std::string& consumer) {
        registerApp(holder, consumer);
        const std::string answer = ask(registerBody(profile(name, consumer), false));
        ASSERT_EQ("disabled", elementText(answer, "state")) << answer;
    }

    // The session manager's request line ("<method> <client id> <ork id>")
    // answered with the method's answer; the client id.
    std::string answerRequest(testing_util::TestOrkProcess& ork, const std::string& method, size_t from = 0) {
        const std::string line = ork.waitLine(method + " ", 10000, from);
        testing_util::RegexMatch parts;
        if (!testing_util::regexMatch(line, parts, testing_util::Regex(method + " (\\S+) (\\S+)"))) {
            ADD_FAILURE() << "no " << method << " request: " << line;
            return "";
        }
        EXPECT_EQ(0, ork.command("answer " + method + "Resp " + parts[1].str() + " " + parts[2].str()));
        return parts[1];
    }
};

// Unregister by the application's state, each on its own application.
TEST_F(AppStateTest, UnregisterAnswersByTheApplicationsState) {
    startDirector();
    registerDisabled("d2", "d1", "/D");
    registerApp("e1", "/E");
    struct Case {
        std::string name, fault;  // "" fault: the empty answer
    };
    for (const Case& c : {Case{"ghost", "25003:" + text(25218, {"ghost"}) + " : " + text(25003, {"ghost"})},
                          Case{"", "25238:" + text(25218, {""}) + " : " + text(25238)},
                          Case{"d2", ""},
                          Case{"e1", ""}}) {
        SCOPED_TRACE(c.name);
        const size_t before = auditLines().size();
        const std::string answer = ask(unregisterBody(c.name));
        ASSERT_TRUE(waitAudit(before + 1));
        const std::string audit = auditText(auditLines()[before]);
        if (c.fault.empty()) {
            EXPECT_TRUE(emptyAnswer(answer, "lumUnregisterAppResponse")) << answer;
            EXPECT_FALSE(storedAs("enabled", c.name) || storedAs("disablednotsaveworkload", c.name));
            EXPECT_TRUE(logHas("INFO lum.adminManager.LumAdminUnregAppCommand - " + text(25277, {c.name, "admin"})));
            EXPECT_EQ(text(25296, {"admin", c.name, ""}), audit);
        } else {
            EXPECT_EQ(c.fault, faultOf(answer)) << answer;
            EXPECT_EQ(0u, audit.find(text(25297, {"admin", c.name.empty() ? "-" : c.name, ""}))) << audit;
        }
    }
}

TEST_F(AppStateTest, UnregisterKeepsTheHistoryOnlyWhenAsked) {
    startDirector();
    for (bool saveHist : {true, false}) {
        SCOPED_TRACE(saveHist);
        const std::string name = saveHist ? "kept" : "gone";
        const std::string history = stack.file("history-" + name);
        mkdir(history.c_str(), 0755);
        testing_util::writeFile(history + "/" + name + "_session.kelodb", "s");
        const std::string answer = ask(registerBody(
            profile(name, "/" + name, false, false, "<DataHistory path=\"" + history + "\"/>"), false));
        ASSERT_EQ("enabled", elementText(answer, "state")) << answer;
        EXPECT_TRUE(emptyAnswer(ask(unregisterBody(name, saveHist)), "lumUnregisterAppResponse"));
        EXPECT_EQ(saveHist, testing_util::fileExists(history + "/" + name + "_session.kelodb"));
    }
}

// A running session manager is told to disable the application; the
// answer comes only after its answer.
TEST_F(AppStateTest, UnregisterOfARunningApplicationWaitsForItsSessionManager) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    AdminCall call(adminPort, post(unregisterBody("a1")));
    ASSERT_NE("", ork->waitLine("disableApp ")) << log();
    EXPECT_TRUE(call.nothingWithin(300));
    answerRequest(*ork, "disableApp");
    EXPECT_TRUE(emptyAnswer(call.answer(), "lumUnregisterAppResponse")) << log();
    EXPECT_FALSE(storedAs("enabled", "a1"));
}

// An application that keeps its workload and has no session manager
// connected cannot be unregistered, nor disabled without keeping the
// workload; disabled keeping it, it is.
TEST_F(AppStateTest, AnUnconnectedApplicationKeepingItsWorkload) {
    writeProfile(home + "/profiles", "enabledsaveworkload", "w1", "/W");
    startDirector();
    const std::string notSent = text(25255);
    EXPECT_EQ("25255:" + text(25218, {"w1"}) + " : " + notSent, faultOf(ask(unregisterBody("w1"))));
    EXPECT_EQ("25255:" + text(25219, {"w1"}) + " : " + notSent, faultOf(ask(disableBody("w1"))));
    EXPECT_TRUE(emptyAnswer(ask(disableBody("w1", true)), "lumDisableAppResponse")) << log();
    EXPECT_TRUE(storedAs("disabledsaveworkload", "w1"));
}

// While a disable waits for a1's session manager, a1 is locked: every
// other command that locks it is refused at once; the disable then ends.
TEST_F(AppStateTest, ALockedApplicationRefusesTheOtherCommands) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    AdminCall disable(adminPort, post(disableBody("a1")));
    ASSERT_NE("", ork->waitLine("disableApp ")) << log();
    const std::string locked = text(25245, {"a1", text(25247)});
    EXPECT_EQ("25002:" + text(25218, {"a1"}) + " : " + locked, faultOf(ask(unregisterBody("a1"))));
    EXPECT_EQ("25002:" + text(25219, {"a1"}) + " : " + locked, faultOf(ask(disableBody("a1"))));
    answerRequest(*ork, "disableApp");
    EXPECT_TRUE(emptyAnswer(disable.answer(), "lumDisableAppResponse"));
    EXPECT_TRUE(storedAs("disablednotsaveworkload", "a1"));
}

TEST_F(AppStateTest, EnableByTheApplicationsState) {
    startDirector();
    registerApp("e1", "/E");
    const size_t registered = auditLines().size();
    ASSERT_TRUE(emptyAnswer(ask(disableBody("e1")), "lumDisableAppResponse"));
    // The disable's audit record is written after its answer.
    ASSERT_TRUE(waitAudit(registered + 1));
    const size_t before = registered + 1;
    EXPECT_TRUE(emptyAnswer(ask(enableBody("e1")), "lumEnableAppResponse"));
    EXPECT_TRUE(storedAs("enabled", "e1"));
    EXPECT_TRUE(logHas("INFO lum.adminManager.LumAdminEnableAppCommand - " + text(25279, {"e1", "admin"})));
    ASSERT_TRUE(waitAudit(before + 1));
    EXPECT_EQ(text(25290, {"admin", "e1", ""}), auditText(auditLines()[before]));

    EXPECT_EQ("25252:" + text(25221, {"e1"}) + " : " + text(25252, {"e1"}), faultOf(ask(enableBody("e1"))));
    EXPECT_EQ("25238:" + text(25221, {""}) + " : " + text(25238), faultOf(ask(enableBody(""))));
    ASSERT_TRUE(waitAudit(before + 3));
    // Each record is written after its answer, so the two refusals' records may come in either order.
    const std::vector<std::string> lines = auditLines();
    const std::vector<std::string> refusals{auditText(lines[before + 1]), auditText(lines[before + 2])};
    EXPECT_NE(refusals.end(),
              std::find(refusals.begin(), refusals.end(), text(25291, {"admin", "e1", text(25252, {"e1"})})));
}

// A running application's session manager disables it (the status keeps
// no workload), or, keeping the workload, shuts it down.
TEST_F(AppStateTest, DisableOfARunningApplicationAsksItsSessionManager) {
    startDirector();
    struct Case {
        std::string name, consumer;
        bool saveWorkload;
        std::string request, status;
    };
    for (const Case& c : {Case{"a1", "/X", false, "disableApp", "disablednotsaveworkload"},
                          Case{"b1", "/B", true, "shutdownApp", "disabledsaveworkload"}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager(c.name, c.consumer);
        ASSERT_TRUE(ork);
        AdminCall call(adminPort, post(disableBody(c.name, c.saveWorkload)));
        ASSERT_NE("", ork->waitLine(c.request + " ")) << log();
        EXPECT_TRUE(call.nothingWithin(300));
        answerRequest(*ork, c.request);
        EXPECT_TRUE(emptyAnswer(call.answer(), "lumDisableAppResponse")) << log();
        EXPECT_TRUE(storedAs(c.status, c.name));
    }
}

// A disabled application's session manager is not told again.
TEST_F(AppStateTest, DisableOfADisabledApplicationTellsNoSessionManager) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    AdminCall first(adminPort, post(disableBody("a1")));
    answerRequest(*ork, "disableApp");
    ASSERT_TRUE(emptyAnswer(first.answer(), "lumDisableAppResponse"));
    EXPECT_EQ("25233:" + text(25219, {"a1"}) + " : " + text(25233, {"a1"}), faultOf(ask(disableBody("a1"))));
    EXPECT_EQ(1u, ork->linesStarting({"disableApp", "shutdownApp"}).size());
}

// Without a name: every enabled application below the caller's consumers.
TEST_F(AppStateTest, AnUnnamedDisableTakesEveryEnabledApplicationOfTheCallersConsumers) {
    startDirector();
    // Nothing enabled under /Y: the empty answer, no record.
    EXPECT_TRUE(emptyAnswer(ask(disableBody(""), "ylead"), "lumDisableAppResponse"));
    // No consumer at all: 33014 behind the 25220 text, no record.
    EXPECT_EQ(0u, faultOf(ask(disableBody(""), "nobody")).find("33014:" + text(25220) + " : "));
    registerApp("other", "/Z");
    for (const std::string name : {"y1", "y2", "y3"}) registerApp(name, "/Y/" + name);
    const size_t before = auditLines().size();
    EXPECT_TRUE(emptyAnswer(ask(disableBody(""), "ylead"), "lumDisableAppResponse"));
    ASSERT_TRUE(waitAudit(before + 3));
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(before + 3, lines.size());
    for (size_t i = 0; i < 3; ++i) {
        const std::string name = "y" + std::to_string(i + 1);
        EXPECT_EQ(text(25292, {"ylead", name, ""}), auditText(lines[before + i]));
        EXPECT_TRUE(storedAs("disablednotsaveworkload", name));
    }
    EXPECT_TRUE(storedAs("enabled", "other"));
    EXPECT_TRUE(logHas(text(25307, {"ylead"})));
    // The two refusals before the registrations wrote nothing.
    EXPECT_EQ(std::string::npos, readFile(auditFile).find("nobody"));
}

// One selected application locked by another command: none is disabled,
// the fault 25002, one failure record per selected application.
TEST_F(AppStateTest, AnUnnamedDisableMeetingALockDisablesNone) {
    startDirector();
    registerApp("y1", "/Y/1");
    registerApp("y2", "/Y/2");
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("y3", "/Y/3");
    ASSERT_TRUE(ork);
    AdminCall holder(adminPort, post(disableBody("y3")));
    ASSERT_NE("", ork->waitLine("disableApp ")) << log();
    const size_t before = auditLines().size();
    const std::string answer = ask(disableBody(""), "ylead");
    EXPECT_EQ(0u, faultOf(answer).find("25002:" + text(25220) + " : ")) << answer;
    EXPECT_TRUE(storedAs("enabled", "y1"));
    EXPECT_TRUE(storedAs("enabled", "y2"));
    ASSERT_TRUE(waitAudit(before + 3));
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(before + 3, lines.size());
    for (size_t i = before; i < lines.size(); ++i)
        EXPECT_EQ(0u, auditText(lines[i]).find("User ylead failed to disable application y")) << lines[i];
    answerRequest(*ork, "disableApp");
    EXPECT_TRUE(emptyAnswer(holder.answer(), "lumDisableAppResponse"));
    // The locks the refused request took are free again.
    EXPECT_TRUE(emptyAnswer(ask(disableBody("y1")), "lumDisableAppResponse"));
}

// One worker and a short wait for the registration lock: forced
// registrations sent together are all answered, none is left hanging.
TEST_F(AppStateTest, ForcedRegistrationsNeverHoldTheLastWorker) {
    startDirector({{"LUM_ADMIN_THREAD_POOL_SIZE", "1"}, {"LUM_ADMIN_REGLOCK_WAIT", "2"}});
    std::vector<std::unique_ptr<AdminCall>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(std::make_unique<AdminCall>(
            adminPort, post(registerBody(profile("f" + std::to_string(i), "/F" + std::to_string(i)), true))));
    int registered = 0;
    for (auto& call : calls) {
        const std::string answer = call->answer(60000);
        ASSERT_NE("", answer) << "a forced registration was not answered";
        if (elementText(answer, "state") == "enabled") {
            ++registered;
        } else {
            const std::string fault = faultOf(answer);
            EXPECT_EQ(0u, fault.find("25002:" + text(25217) + " : ")) << answer;
            EXPECT_NE(std::string::npos, fault.find(text(25246))) << answer;
        }
    }
    EXPECT_GE(registered, 1);
}

// A caller allowed on /Y forcing a profile that names /X's a1 with
// consumer /Y: refused before anything is locked or sent.
TEST_F(AppStateTest, AForcedProfileOfAnotherConsumerTouchesNothing) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    const size_t before = auditLines().size();
    const std::string answer = ask(registerBody(profile("a1", "/Y"), true), "ylead");
    EXPECT_EQ("25023:" + text(25217) + " : " + text(25023, {"a1", "/X", "/Y"}), faultOf(answer)) << answer;
    ASSERT_TRUE(waitAudit(before + 1));
    EXPECT_EQ(text(25295, {"ylead", "-", text(25023, {"a1", "/X", "/Y"})}), auditText(auditLines()[before]));
    // a1 stays unlocked and its session manager heard nothing: the next
    // disable is the first request it receives.
    AdminCall disable(adminPort, post(disableBody("a1")));
    answerRequest(*ork, "disableApp");
    EXPECT_TRUE(emptyAnswer(disable.answer(), "lumDisableAppResponse"));
    EXPECT_EQ(1u, ork->linesStarting({"disableApp", "shutdownApp"}).size());
}

// A name holding a line feed gives one audit line, the line feed written out.
TEST_F(AppStateTest, ALineFeedInANameCannotForgeAnAuditRecord) {
    startDirector();
    const std::string answer = ask(unregisterBody("x&#10;y"));
    EXPECT_EQ(0u, faultOf(answer).find("25003:")) << answer;
    ASSERT_TRUE(waitAudit(1));
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(1u, lines.size()) << readFile(auditFile);
    EXPECT_NE(std::string::npos, lines[0].find("x\\ny")) << lines[0];
}

}  // namespace
