// A real lum answering kelo:lumShutDown, kelo:lumSetLogLevel,
// kelo:lumReregisterApp, kelo:lumQueryApp and kelo:lumUpdateApp: the
// director's end after the shut-down answer (status 0, nothing left
// listening) and the faults that keep it serving, the log-level checks and
// what reaches a session manager, the re-registration's locks, updates and
// faults, and the profile query and update on profiles the test sends.
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Eventually.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <unistd.h>


namespace {

using namespace lum_test;

bool emptyAnswer(const std::string& answer, const std::string& element) {
    return answer.find("HTTP/1.1 200 ") == 0 &&
           testing_util::regexSearch(answer, testing_util::Regex("<kelo:" + element + "( */>|></kelo:" + element + ">)"));
}

const std::string SHUT_DOWN =
    "<kelo:lumShutDown><force>false</force><consumer></consumer><filter></filter></kelo:lumShutDown>";

std::string logLevelBody(const std::string& app, const std::string& logger, int level) {
    return "<kelo:lumSetLogLevel><appName>" + app + "</appName><loggerName>" + logger + "</loggerName><logLevel>" +
           std::to_string(level) + "</logLevel></kelo:lumSetLogLevel>";
}

std::string reregisterBody(const std::vector<std::string>& names) {
    std::string body = "<kelo:lumReregisterApp><appNameList>";
    for (const std::string& name : names) body += "<item><appName>" + name + "</appName></item>";
    return body + "</appNameList></kelo:lumReregisterApp>";
}

std::string queryBody(const std::string& profileText, const std::string& path) {
    return "<kelo:lumQueryApp><appProfile>" + base64(profileText) + "</appProfile><xmlQuery>" + testing_util::xmlEscaped(path) +
           "</xmlQuery></kelo:lumQueryApp>";
}

std::string updateBody(const std::string& profileText, const std::string& path, const std::string& value) {
    return "<kelo:lumUpdateApp><appProfile>" + base64(profileText) + "</appProfile><xmlQuery>" + testing_util::xmlEscaped(path) +
           "</xmlQuery><newValue>" + testing_util::xmlEscaped(value) + "</newValue></kelo:lumUpdateApp>";
}

class SystemAdminTest : public SessionAdminStack {
protected:
    // The director ended with that status and nothing listens on its port.
    void expectEnded(int status) {
        EXPECT_EQ(status, lum->wait()) << log();
        EXPECT_FALSE(testing_util::processRuns(lum->pid()));
        EXPECT_TRUE(nothingListensOn(adminPort));
    }
    bool serving() { return faultOf(ask(logLevelBody("", "lum.none", 3))).empty(); }

    // The stored copies of replaced profiles of that application.
    size_t replacedCopies(const std::string& name) const {
        size_t count = 0;
        if (DIR* folder = opendir((home + "/profiles/pendingCleanup/default").c_str())) {
            while (dirent* entry = readdir(folder))
                if (std::string(entry->d_name).rfind(name + ".", 0) == 0) ++count;
            closedir(folder);
        }
        return count;
    }
};

// ---- shut down -------------------------------------------------------------

// Without applications, and with two that have no session manager: the
// answer, then the director ends with status 0 and leaves nothing behind.
// (One director a test: the stand-in orchestration layer keeps an ended
// director's registration.)
TEST_F(SystemAdminTest, ShutDownWithoutApplicationsEndsTheDirector) {
    startDirector();
    const std::string answer = ask(SHUT_DOWN);
    EXPECT_TRUE(answer.find("HTTP/1.1 200 ") == 0 && answer.find("<kelo:lumShutDownResponse") != std::string::npos)
        << answer;
    expectEnded(0);
}

TEST_F(SystemAdminTest, ShutDownOfApplicationsWithoutManagersEndsTheDirector) {
    startDirector();
    registerApp("e1", "/E1");
    registerApp("e2", "/E2");
    // Consumer, filter and force change nothing.
    const std::string answer =
        ask("<kelo:lumShutDown><force>true</force><consumer>/E1</consumer><filter>x</filter></kelo:lumShutDown>");
    EXPECT_NE(std::string::npos, answer.find("<kelo:lumShutDownResponse")) << answer;
    expectEnded(0);
}

// A running session manager is asked to shut its application down; its
// failure is the fault, every application stays usable and the director
// serves on, the manager still its application's (a re-registration asks it
// to disable first); once it agrees the director ends.
TEST_F(SystemAdminTest, ShutDownWaitsForTheSessionManagers) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script shutdownApp fail 0xC8007D09 9"));
    EXPECT_EQ("32009:" + text(25229) + " : " + text(32009, {"9"}), faultOf(ask(SHUT_DOWN)));
    EXPECT_EQ("a1", argsOf(*ork, "shutdownApp")["app"]);
    EXPECT_TRUE(serving());
    ASSERT_EQ(0, ork->command("script disableApp ok"));
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({"a1"})), "lumReregisterAppResponse")) << log();
    EXPECT_EQ("a1", argsOf(*ork, "disableApp")["app"]);
    ASSERT_EQ(0, ork->command("script shutdownApp ok"));
    EXPECT_NE(std::string::npos, ask(SHUT_DOWN).find("<kelo:lumShutDownResponse"));
    expectEnded(0);
}

// The second application is held by another command (a disable waiting for
// its session manager): the fault 25002, the first application unlocked
// again, the director serving; a consumer administrator is refused.
TEST_F(SystemAdminTest, ShutDownRefusals) {
    startDirector();
    registerApp("a0", "/A0");
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    AdminCall disable(adminPort, post("<kelo:lumDisableApp><appName>a1</appName><saveWorkload>true</saveWorkload>"
                                      "</kelo:lumDisableApp>"));
    const std::string line = ork->waitLine("shutdownApp ");
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(line, parts, testing_util::Regex("shutdownApp (\\S+) (\\S+)"))) << line << log();
    const std::string fault = faultOf(ask(SHUT_DOWN));
    const std::string prefix = "25002:" + text(25229) + " : ";
    EXPECT_EQ(prefix, fault.substr(0, prefix.size())) << fault;
    EXPECT_EQ(1u, received(*ork, "shutdownApp"));
    // a0 is free again: re-registering it takes and gives back its lock.
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({"a0"})), "lumReregisterAppResponse"));
    ASSERT_EQ(0, ork->command("answer shutdownAppResp " + parts[1].str() + " " + parts[2].str()));
    EXPECT_EQ("", faultOf(disable.answer())) << log();

    const std::string refused = faultOf(ask(SHUT_DOWN, "ylead"));
    EXPECT_EQ(text(25229), refused.substr(refused.find(':') + 1, text(25229).size())) << refused;
    EXPECT_TRUE(testing_util::processRuns(lum->pid()));
    EXPECT_TRUE(serving());
}

// The stop signal (SIGTERM or SIGINT, which only the director's own user or
// root can send) is the shut-down without a request: the running session
// manager is asked to shut its application down, then the director ends
// with status 0. While a refusal keeps it serving, a second signal ends it.
class StopSignalTest : public SystemAdminTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, ShutsTheSystemDown) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script shutdownApp ok"));
    ASSERT_EQ(0, ::kill(lum->pid(), GetParam()));
    EXPECT_EQ("a1", argsOf(*ork, "shutdownApp")["app"]);
    expectEnded(0);
    EXPECT_NE(std::string::npos, log().find("Signal " + std::to_string(GetParam()) + " from process " +
                                            std::to_string(::getpid()) + ": the director shuts its applications down"))
        << log();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "Term" : "Interrupt";
                         });

TEST_F(SystemAdminTest, StopSignalRefusedBySessionManagerThenSecondSignalEndsTheDirector) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script shutdownApp fail 0xC8007D09 9"));
    ASSERT_EQ(0, ::kill(lum->pid(), SIGTERM));
    EXPECT_EQ("a1", argsOf(*ork, "shutdownApp")["app"]);
    EXPECT_TRUE(testing_util::eventually([&] { return log().find("The director could not stop") != std::string::npos; }))
        << log();
    EXPECT_TRUE(serving());
    ASSERT_EQ(0, ::kill(lum->pid(), SIGTERM));
    expectEnded(0);
}

// ---- set log level ---------------------------------------------------------

// The checks: names, levels and the application a session manager's logger
// needs; the director's loggers need a cluster administrator and reach no
// session manager.
TEST_F(SystemAdminTest, SetLogLevelChecks) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    registerApp("e1", "/E");
    const std::string failed = text(25260) + " : ";
    struct Case {
        std::string user, app, logger;
        int level;
        std::string fault;
    };
    for (const Case& c : {
             Case{"admin", "", "LUM_ALL", 5, ""},
             Case{"admin", "---", "lum.adminManager", 3, ""},
             Case{"admin", "", "ork_all", 3, "25238:" + failed + text(25238)},
             Case{"admin", "", "lum_all", 4, "25317:" + failed + text(25317, {"4"})},
             Case{"admin", "a1", "foo", 3, "25316:" + failed + text(25316, {"foo"})},
             Case{"admin", "e1", "ork_all", 6, ""},
         }) {
        SCOPED_TRACE(c.logger + " " + std::to_string(c.level));
        EXPECT_EQ(c.fault, faultOf(ask(logLevelBody(c.app, c.logger, c.level), c.user))) << log();
    }
    EXPECT_EQ(0u, received(*ork, "setLogLevel"));
    // Refused before execute: its trace line never shows the request.
    EXPECT_EQ(std::string::npos, log().find("LumAdminSetLogLevelCommand::execute(): Entered:...for app name: null"));
    const std::string refused = faultOf(ask(logLevelBody("", "lum_all", 5), "u1"));
    EXPECT_NE("", refused);
    EXPECT_EQ(std::string::npos, refused.find(text(25238)));
}

// A session manager's logger: remembered and sent with the application, the
// logger name in lower case and the level; its refusal is the fault.
TEST_F(SystemAdminTest, SetLogLevelReachesTheSessionManager) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script setLogLevel ok"));
    EXPECT_TRUE(emptyAnswer(ask(logLevelBody("a1", "ORK.Sched", 2)), "lumSetLogLevelResponse"));
    std::map<std::string, std::string> args = argsOf(*ork, "setLogLevel");
    EXPECT_EQ("a1", args["app"]);
    EXPECT_EQ("ork.sched", args["logger"]);
    EXPECT_EQ("2", args["level"]);
    ASSERT_EQ(0, ork->command("script setLogLevel fail 0xC8007D09 1"));
    EXPECT_EQ("32009:" + text(25260) + " : " + text(32009, {"1"}), faultOf(ask(logLevelBody("a1", "tep_all", 1))));
}

// "lum_all" at fatal leaves the audit logger at debug: audit records are
// still written, while the director's own debug lines stop.
TEST_F(SystemAdminTest, TheAuditLoggerOutlivesLumAllAtFatal) {
    startDirector();
    EXPECT_TRUE(emptyAnswer(ask(logLevelBody("", "lum_all", 0)), "lumSetLogLevelResponse"));
    const size_t audits = auditLines().size();
    registerApp("e1", "/E");
    EXPECT_TRUE(waitAudit(audits + 1));
    EXPECT_EQ(std::string::npos, log().find("kelo__lumRegisterApp()"));
}

// ---- re-register -----------------------------------------------------------

// An empty list answers at once; two applications without session managers
// are updated (the replaced profile kept for clean-up) and unlocked; the
// same name twice is refused with 25002; an unknown name in the middle
// stops the list there with 25003.
TEST_F(SystemAdminTest, Reregister) {
    startDirector();
    registerApp("e1", "/E1");
    registerApp("e2", "/E2");
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({})), "lumReregisterAppResponse"));
    EXPECT_EQ(0u, replacedCopies("e1"));
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({"e1", "e2"})), "lumReregisterAppResponse")) << log();
    EXPECT_EQ(1u, replacedCopies("e1"));
    EXPECT_EQ(1u, replacedCopies("e2"));
    const std::string failed = text(25303, {""}) + " : ";
    const std::string twice = faultOf(ask(reregisterBody({"e1", "e1"})));
    EXPECT_EQ("25002:" + failed, twice.substr(0, 6 + failed.size())) << twice;
    EXPECT_EQ(1u, replacedCopies("e1"));
    EXPECT_EQ("25003:" + failed + text(25003, {"zz"}), faultOf(ask(reregisterBody({"e1", "zz", "e2"}))));
    EXPECT_EQ(2u, replacedCopies("e1"));
    EXPECT_EQ(1u, replacedCopies("e2"));
    // Every lock was given back.
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({"e2", "e1"})), "lumReregisterAppResponse"));
}

// The requests that reached a handle of that consumer after it was told to
// disable (which gives its consumer back).
size_t requestsLogged(const std::string& log, const std::string& consumer) {
    const std::string line = "for consumer: " + consumer + " : <Ork::request> in <Consumer Not Registered>";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
}

// A running session manager is told to disable its application first; an
// enabled application that starts its manager without a client gets one
// requested again; a disabled one does not (a request for it would fail
// the whole answer).
TEST_F(SystemAdminTest, ReregisterDisablesAndRequestsManagers) {
    startDirector();
    auto ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script disableApp ok"));
    registerApp("p1", "/P", true);
    const std::string disabled = ask(registerBody(profile("p2", "/P", true), false));
    ASSERT_EQ("disabled", elementText(disabled, "state")) << disabled;
    const size_t requests = requestsLogged(log(), "/P");
    EXPECT_TRUE(emptyAnswer(ask(reregisterBody({"a1", "p1", "p2"})), "lumReregisterAppResponse")) << log();
    EXPECT_EQ("a1", argsOf(*ork, "disableApp")["app"]);
    EXPECT_EQ(requests + 1, requestsLogged(log(), "/P"));
}

// ---- profile query and update ---------------------------------------------

class ProfileQueryTest : public SystemAdminTest {
protected:
    void SetUp() override {
        SystemAdminTest::SetUp();
        testing_util::writeFile(schema, SCHEMA);
        startDirector();
    }

    // A profile in the schema's namespace that names the schema; `attribute`
    // is what the Consumer element carries.
    std::string namingProfile(const std::string& attributes) const {
        return "<?xml version=\"1.0\"?><Profile xmlns=\"urn:t\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:t " +
               schema + "\"><Consumer " + attributes + "/></Profile>";
    }

    static constexpr const char* SCHEMA =
        "<?xml version=\"1.0\"?><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
        "xmlns=\"urn:t\" elementFormDefault=\"qualified\"><xs:element name=\"Profile\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"Consumer\"><xs:complexType><xs:attribute name=\"consumerId\" type=\"xs:string\" "
        "use=\"required\"/><xs:attribute name=\"applicationName\" type=\"xs:string\" use=\"required\"/>"
        "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>";
    std::string schema = stack.file("t.xsd");
};

const std::string PLAIN = "<Profile><Consumer consumerId=\"/X\"/></Profile>";

TEST_F(ProfileQueryTest, QueriesAndTheirFaults) {
    struct Case {
        std::string name, profile, path, value, faultPrefix;
    };
    for (const Case& c : {
             Case{"names no schema", PLAIN, "Profile/Consumer/@consumerId", "/X", ""},
             Case{"valid", namingProfile("consumerId=\"/V\" applicationName=\"a\""), "Profile/Consumer/@consumerId",
                  "/V", ""},
             Case{"invalid", namingProfile("consumerId=\"/V\""), "Profile/Consumer/@consumerId", "", "60001:"},
             Case{"element child", PLAIN, "Profile", "", "25256:" + text(25256)},
             Case{"missing", PLAIN, "Profile/Nothing", "", "25256:" + text(25256)},
         }) {
        SCOPED_TRACE(c.name);
        const std::string answer = ask(queryBody(c.profile, c.path));
        const std::string fault = faultOf(answer);
        EXPECT_EQ(c.faultPrefix, fault.substr(0, c.faultPrefix.size())) << answer;
        if (c.faultPrefix.empty()) { EXPECT_EQ("", fault); }
        EXPECT_EQ(c.value, decodeBase64(elementText(answer, "queryResult"))) << answer;
    }
}

// A SOAP 1.2 request is answered in SOAP 1.1, as every command answers.
TEST_F(ProfileQueryTest, AnsweredInSoap11) {
    const std::string answer = ask(queryBody(PLAIN, "Profile/Consumer/@consumerId"), "admin", "/v2", true);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""))
        << answer;
    EXPECT_EQ("/X", decodeBase64(elementText(answer, "queryResult")));
    const std::string fault = ask(queryBody(PLAIN, "Profile"), "admin", "/v2", true);
    EXPECT_NE(std::string::npos, fault.find("<faultstring>25256:")) << fault;
}

TEST_F(ProfileQueryTest, Updates) {
    // Not validated: the profile the query refuses is updated all the same.
    const std::string invalid = ask(updateBody(namingProfile("consumerId=\"/V\""), "Profile/Extra", "t"));
    EXPECT_EQ("", faultOf(invalid)) << invalid;
    EXPECT_NE(std::string::npos, decodeBase64(elementText(invalid, "queryResult")).find("<Extra>t</Extra>"));

    const std::string created = ask(updateBody(PLAIN, "Profile/A/B", "v&w"));
    EXPECT_EQ("", faultOf(created)) << created;
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
              "<Profile><Consumer consumerId=\"/X\"/><A><B>v&amp;w</B></A></Profile>",
              decodeBase64(elementText(created, "queryResult")));
    EXPECT_EQ("25257:" + text(25257), faultOf(ask(updateBody(PLAIN, "Profile/@x", "1"))));
    EXPECT_EQ("25257:" + text(25257), faultOf(ask(updateBody("<Profile>", "Profile/A", "1"))));
}

// Safety mend: a schema the profile names on another host is not fetched;
// the query is refused.
TEST_F(ProfileQueryTest, ARemoteSchemaIsNotFetched) {
    const std::string remote = "<Profile xmlns=\"urn:t\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:schemaLocation=\"urn:t http://127.0.0.1:1/t.xsd\"><Consumer/></Profile>";
    const std::string fault = faultOf(ask(queryBody(remote, "Profile/Consumer")));
    EXPECT_EQ("60001:", fault.substr(0, 6)) << fault;
    EXPECT_NE(std::string::npos, fault.find("not a local file")) << fault;
}

}  // namespace
