// A real lum answering kelo:lumAuthenticate and kelo:lumRegisterApp: the
// answers and faults on the wire, the profile files, the INFO lines and the
// audit records.
#include "servers/lum/tests/admin/AdminCommandStack.h"
#include "interfaces/adminsoap/AdminNamespace.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/tests/admin/SessionAdminStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace lum_test;

const std::string AUTHENTICATE = "<kelo:lumAuthenticate/>";

class AuthenticateTest : public AdminCommandStack {};

TEST_F(AuthenticateTest, AGoodCredentialIsAnsweredAndAudited) {
    startDirector();
    for (const std::string version : {"/v3", "/v2"}) {
        SCOPED_TRACE(version);
        const std::string answer = ask(AUTHENTICATE, "admin", version);
        EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer;
        EXPECT_NE(std::string::npos, answer.find("xmlns:kelo=\"" + std::string(adminsoap::NAMESPACE_BASE) + version +
                                                 "\""))
            << answer;
        EXPECT_TRUE(testing_util::regexSearch(answer, testing_util::Regex("<kelo:lumAuthenticateResponse( */>|></kelo:lumAuthenticateResponse>)")))
            << answer;
    }
    ASSERT_TRUE(waitAudit(2));
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(2u, lines.size());
    for (const std::string& line : lines) EXPECT_EQ(text(25314, {"admin", "-", ""}), auditText(line)) << line;
}

TEST_F(AuthenticateTest, ABadCredentialGetsTheSecurityFaultAndAFailureRecord) {
    startDirector();
    const std::string answer = ask(AUTHENTICATE, "kg1:admin:0:00:00");
    EXPECT_EQ(0u, answer.find("HTTP/1.1 500 ")) << answer;
    EXPECT_EQ("SOAP-ENV:Client", elementText(answer, "faultcode")) << answer;
    // "<id>:<25283 text> : <the security library's reason>", the caller
    // named by its port and address.
    testing_util::RegexMatch parts;
    const std::string fault = elementText(answer, "faultstring");
    ASSERT_TRUE(testing_util::regexMatch(fault, parts, testing_util::Regex(R"((\d+):(.*) : (.*))"))) << fault;
    const int id = std::stoi(parts[1]);
    testing_util::RegexMatch peer;
    const std::string prefix = parts[2];
    ASSERT_TRUE(testing_util::regexSearch(prefix, peer, testing_util::Regex(R"(\d+@127\.0\.0\.1)"))) << prefix;
    EXPECT_EQ(text(25283, {peer[0]}), prefix);
    EXPECT_EQ(text(id), parts[3].str());
    ASSERT_TRUE(waitAudit(1));
    EXPECT_EQ(text(25315, {peer[0], "-", parts[3]}), auditText(auditLines()[0]));
}

TEST_F(AuthenticateTest, AnUnknownSchemaVersionIsRefusedBeforeTheCredential) {
    startDirector();
    const std::string answer = ask(AUTHENTICATE, "admin", "/v9");
    const std::string fault = elementText(answer, "faultstring");
    EXPECT_EQ(0u, fault.find("25310:")) << answer;
    EXPECT_NE(std::string::npos, fault.find(std::string(adminsoap::NAMESPACE_BASE) + "/v9")) << fault;
}

TEST_F(AuthenticateTest, WithoutTheAuditLogNoRecordIsWritten) {
    startDirector({{"LUM_AUDIT_LOG", "off"}});
    EXPECT_EQ(0u, ask(AUTHENTICATE).find("HTTP/1.1 200 "));
    EXPECT_EQ(0u, ask(AUTHENTICATE, "kg1:x").find("HTTP/1.1 500 "));
    EXPECT_TRUE(logHas("LumAdminTaskHandler"));
    EXPECT_FALSE(testing_util::fileExists(auditFile));
}

class RegisterTest : public AdminCommandStack {
protected:
    // The one item of a register answer: name, state, orkPid.
    static std::vector<std::string> item(const std::string& answer) {
        return {elementText(answer, "appName"), elementText(answer, "state"), elementText(answer, "orkPid")};
    }
};

TEST_F(RegisterTest, ANewProfileIsRegisteredStoredAndAudited) {
    startDirector();
    const std::string answer = ask(registerBody(profile("a1", "/X"), false));
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer;
    EXPECT_EQ((std::vector<std::string>{"a1", "enabled", "0"}), item(answer)) << answer;
    EXPECT_TRUE(storedAs("enabled", "a1"));
    EXPECT_TRUE(logHas("INFO lum.adminManager.LumAdminRegAppCommand - " + text(25276, {"a1", "/X", "admin"})));
    ASSERT_TRUE(waitAudit(1));
    EXPECT_EQ(text(25294, {"admin", "a1", ""}), auditText(auditLines()[0]));
}

// A plain repeat gets the registry's 25001 text alone; an empty profile
// 25239 behind the 25217 text; each with its failure record.
TEST_F(RegisterTest, RefusedRegistrationsGetTheirFaults) {
    startDirector();
    registerApp("a1", "/X");
    struct Case {
        std::string body, fault, auditApp, auditError;
    };
    const std::string exists = text(25001, {"a1", text(25268)});
    for (const Case& c :
         {Case{registerBody(profile("a1", "/X"), false), "25001:" + exists, "a1", exists},
          Case{"<kelo:lumRegisterApp><force>false</force><appProfile></appProfile></kelo:lumRegisterApp>",
               "25239:" + text(25217) + " : " + text(25239), "-", text(25239)}}) {
        const size_t before = auditLines().size();
        const std::string answer = ask(c.body);
        EXPECT_EQ("SOAP-ENV:Client", elementText(answer, "faultcode")) << answer;
        EXPECT_EQ(c.fault, elementText(answer, "faultstring")) << answer;
        ASSERT_TRUE(waitAudit(before + 1));
        EXPECT_EQ(text(25295, {"admin", c.auditApp, c.auditError}),
                  auditText(auditLines()[before]));
    }
}

// An update the registry refuses (here the orchestration layer refuses the
// consumer path) leaves the command without a name: the fault's 25217
// prefix and the audit record name no application.
TEST_F(RegisterTest, ARefusedUpdateNamesNoApplication) {
    startDirector();
    registerApp("a1", "/X");
    ASSERT_TRUE(waitAudit(1));
    rud.script("default rud_verifyconsumerpath 1 5");
    const std::string answer = ask(registerBody(profile("a1", "/X"), true));
    const std::string fault = elementText(answer, "faultstring");
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(fault, parts, testing_util::Regex("(\\d+):" + text(25217) + " (.+)"))) << answer;
    ASSERT_TRUE(waitAudit(2));
    EXPECT_EQ(text(25295, {"admin", "-", parts[2]}), auditText(auditLines()[1]));
}

// The forced repeat has the running session manager disable the
// application first and answers orkPid -1 once it answered.
TEST_F(RegisterTest, AForcedRepeatDisablesTheSessionManagerThenUpdates) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    AdminCall call(adminPort, post(registerBody(profile("a1", "/X", true, true), true)));
    const std::string request = ork->waitLine("disableApp ");
    ASSERT_NE("", request) << log();
    EXPECT_TRUE(call.nothingWithin(300));
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(request, parts, testing_util::Regex("disableApp (\\S+) (\\S+)")));
    EXPECT_EQ(orkId, parts[2].str());
    ASSERT_EQ(0, ork->command("answer disableAppResp " + parts[1].str() + " " + orkId));
    const std::string answer = call.answer();
    EXPECT_EQ((std::vector<std::string>{"a1", "enabled", "-1"}), item(answer)) << answer << log();
}

// A pre-started application's session manager is asked for right after the
// registration; without pre-start only at the first client.
TEST_F(RegisterTest, APreStartedProfileHasItsSessionManagerRequested) {
    startDirector();
    registerApp("plain", "/P");
    registerApp("early", "/E", true);
    ASSERT_TRUE(rud.waitForCalls("rud_alloc", 1)) << log();
    const std::vector<testing_util::FakeRudCall> allocations = rud.calls("rud_alloc");
    ASSERT_EQ(1u, allocations.size());
    EXPECT_EQ("/E", allocations[0].get("consumer"));
}

// Another command holds a1: a forced registration is refused at once.
TEST_F(RegisterTest, AForcedRegistrationOfALockedApplicationIsRefusedAtOnce) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    // The disable waits for the session manager's answer, holding a1.
    AdminCall disable(adminPort, post("<kelo:lumDisableApp><appName>a1</appName></kelo:lumDisableApp>"));
    ASSERT_NE("", ork->waitLine("disableApp ")) << log();
    const std::string answer = ask(registerBody(profile("a1", "/X"), true));
    EXPECT_EQ(text(25217) + " : " + text(25245, {"a1", text(25247)}),
              elementText(answer, "faultstring").substr(6))
        << answer;
    EXPECT_EQ(0u, elementText(answer, "faultstring").find("25002:")) << answer;
}

// A SOAP 1.2 request in the version-2 namespace is answered in a SOAP 1.1
// envelope, with the encoding style on the Body, in the request's namespace.
TEST_F(RegisterTest, ASoap12RequestIsAnsweredBySoap11Rules) {
    startDirector();
    const std::string answer = ask(registerBody(profile("a1", "/X"), false), "admin", "/v2", true);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""))
        << answer;
    EXPECT_EQ(std::string::npos, answer.find("http://www.w3.org/2003/05/soap-envelope")) << answer;
    EXPECT_NE(std::string::npos, answer.find("xmlns:kelo=\"" + std::string(adminsoap::NAMESPACE_BASE) + "/v2\""))
        << answer;
    EXPECT_TRUE(testing_util::regexSearch(answer, testing_util::Regex("<SOAP-ENV:Body [^>]*SOAP-ENV:encodingStyle=")))
        << answer;
    EXPECT_EQ((std::vector<std::string>{"a1", "enabled", "0"}), item(answer)) << answer;
}

// With LUM_ADMIN_SOAP12_ANSWERS=on a SOAP 1.2 request is answered by SOAP
// 1.2 rules (its envelope, content type, encoding style and faults), still in
// the request's namespace; a SOAP 1.1 request keeps its SOAP 1.1 answer.
TEST_F(RegisterTest, WithTheSettingASoap12RequestIsAnsweredBySoap12Rules) {
    startDirector({{"LUM_ADMIN_SOAP12_ANSWERS", "on"}});
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
    const struct {
        const char* application;
        bool request12;
        std::string envelope;
        std::string type;
    } cases[] = {
        {"a1", true, soap12, "application/soap+xml"},
        {"a2", false, soap11, "text/xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request12 ? "SOAP 1.2" : "SOAP 1.1");
        const std::string answer = ask(registerBody(profile(c.application, "/X"), false), "admin", "/v2", c.request12);
        EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer;
        EXPECT_NE(std::string::npos, answer.find("Content-Type: " + c.type)) << answer;
        EXPECT_NE(std::string::npos, answer.find("xmlns:SOAP-ENV=\"" + c.envelope + "\"")) << answer;
        EXPECT_EQ(std::string::npos, answer.find(c.envelope == soap11 ? soap12 : soap11)) << answer;
        EXPECT_NE(std::string::npos, answer.find("xmlns:kelo=\"" + std::string(adminsoap::NAMESPACE_BASE) + "/v2\""))
            << answer;
        // SOAP 1.2 allows no encoding style on the Body: it is on the response element.
        const std::string styled = c.request12 ? "<kelo:lumRegisterAppResponse SOAP-ENV:encodingStyle=\"http://www.w3.org/"
                                                 "2003/05/soap-encoding\">"
                                               : "<SOAP-ENV:Body SOAP-ENV:encodingStyle=";
        EXPECT_NE(std::string::npos, answer.find(styled)) << answer;
        ASSERT_FALSE(item(answer).empty()) << answer;
        EXPECT_EQ(c.application, item(answer)[0]) << answer;
        // A query, answered on the serving connection, follows the same rule.
        const std::string query = ask("<kelo:lumQueryApp><appProfile>" + base64(profile(c.application, "/X")) +
                                          "</appProfile><xmlQuery>Profile/Consumer/@consumerId</xmlQuery></kelo:lumQueryApp>",
                                      "admin", "/v2", c.request12);
        EXPECT_NE(std::string::npos, query.find("Content-Type: " + c.type)) << query;
        EXPECT_NE(std::string::npos, query.find("xmlns:SOAP-ENV=\"" + c.envelope + "\"")) << query;
        EXPECT_EQ("/X", decodeBase64(elementText(query, "queryResult"))) << query;
        // The command's own fault (the application is registered already): a caller fault of that version.
        const std::string fault = ask(registerBody(profile(c.application, "/X"), false), "admin", "/v2", c.request12);
        // Its security header holds the security library's answer alone, not the token sent.
        EXPECT_NE(std::string::npos, fault.find("<wsse:Security>")) << fault;
        EXPECT_EQ(std::string::npos, fault.find("UsernameToken")) << fault;
        if (c.request12) {
            EXPECT_NE(std::string::npos, fault.find("<SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>")) << fault;
            EXPECT_NE(std::string::npos, fault.find("<SOAP-ENV:Reason>")) << fault;
        } else {
            EXPECT_NE(std::string::npos, fault.find("<faultcode>SOAP-ENV:Client</faultcode>")) << fault;
        }
    }
}

}  // namespace
