// A real lum answering kelo:lumModSession, kelo:lumTerminateSession,
// kelo:lumStopSession and kelo:lumResumeSession: what reaches the session
// manager, the answer and the audit record, the faults by the application's
// state, and the mends: a filter stands in brackets in the query, and one
// that does not compile alone is refused before anything is sent.
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "interfaces/adminsoap/AdminNamespace.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>


namespace {

using namespace lum_test;

bool emptyAnswer(const std::string& answer, const std::string& element) {
    return answer.find("HTTP/1.1 200 ") == 0 &&
           testing_util::regexSearch(answer, testing_util::Regex("<kelo:" + element + "( */>|></kelo:" + element + ">)"));
}

class SessionControlTest : public SessionAdminStack {
protected:
    void SetUp() override {
        SessionAdminStack::SetUp();
        startDirector();
        ork = runSessionManager("a1", "/X");
        ASSERT_TRUE(ork);
        for (const char* method : {"modSession", "terminateSession", "stopSession", "resumeSession"})
            ASSERT_EQ(0, ork->command(std::string("script ") + method + " ok"));
    }

    // The audit lines written from now on, without their time stamps.
    std::vector<std::string> newAudits(size_t before) const {
        std::vector<std::string> texts;
        const std::vector<std::string> lines = auditLines();
        for (size_t i = before; i < lines.size(); ++i) texts.push_back(auditText(lines[i]));
        return texts;
    }

    std::unique_ptr<testing_util::TestOrkProcess> ork;
};

// The session manager's request of the operation: "stopSession" for "Stop".
std::string requestOf(const std::string& operation) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(operation[0]))) + operation.substr(1) + "Session";
}

const std::string BASE = "SELECT * FROM session WHERE appName=\"a1\"";

// Each control carries the user, the session, the query and its last text
// to the session manager, is answered with its empty element and audited.
TEST_F(SessionControlTest, WhatEachControlCarriesAndRecords) {
    struct Case {
        std::string operation;
        unsigned sessionId;
        std::string text, filter, query, last, audit;
    };
    for (const Case& c : {
             Case{"Terminate", 0, "c", "", BASE, text(25266, {"u1", "c"}), text(25288, {"u1", "a1:all", ""})},
             Case{"Stop", 42, "c", "", BASE + " AND sessionId=\"42\"", text(25265, {"u1", "c"}),
                  text(25286, {"u1", "a1:42", ""})},
             Case{"Resume", 0, "c", "f=\"1\"", BASE + " AND (f=\"1\")", text(25267, {"u1", "c"}),
                  text(25284, {"u1", "a1:all", ""})},
             Case{"Mod", 5, "priority=3; x", "", BASE + " AND sessionId=\"5\"", "priority=3; x", ""},
             Case{"Stop", 42, "c", "a=\"1\" or b=\"2\"", BASE + " AND sessionId=\"42\" AND (a=\"1\" or b=\"2\")",
                  text(25265, {"u1", "c"}), text(25286, {"u1", "a1:42", ""})},
         }) {
        SCOPED_TRACE(c.operation + " " + c.query);
        const std::string request = requestOf(c.operation);
        const size_t sent = received(*ork, request);
        const size_t audits = auditLines().size();
        const std::string answer = ask(controlBody(c.operation, "a1", c.sessionId, c.text, c.filter), "u1");
        EXPECT_TRUE(emptyAnswer(answer, "lum" + c.operation + "SessionResponse")) << answer << log();
        std::map<std::string, std::string> args = argsOf(*ork, request, sent);
        EXPECT_EQ("u1", args["user"]);
        EXPECT_EQ("a1", args["app"]);
        EXPECT_EQ(std::to_string(c.sessionId), args["session"]);
        EXPECT_EQ(c.query, args["query"]);
        EXPECT_EQ(c.last, args["last"]);
        if (c.audit.empty()) continue;
        ASSERT_TRUE(waitAudit(audits + 1));
        EXPECT_EQ(std::vector<std::string>{c.audit}, newAudits(audits));
    }
    // Modify writes no audit record: the terminate below is the only new one.
    const size_t audits = auditLines().size();
    ask(controlBody("Mod", "a1", 1, "m", ""), "u1");
    ask(controlBody("Terminate", "a1", 1, "c", ""), "u1");
    ASSERT_TRUE(waitAudit(audits + 1));
    EXPECT_EQ(std::vector<std::string>{text(25288, {"u1", "a1:1", ""})}, newAudits(audits));
}

// Resume: every session of the application without a session id or filter
// (audited as "all"), the comment only inside the reason text that names
// the user, and a filter that keeps its "or" inside its brackets, with a
// session id too.
TEST_F(SessionControlTest, TheResumeRequest) {
    struct Case {
        unsigned sessionId;
        std::string filter, query, target;
    };
    for (const Case& c : {
             Case{0, "", BASE, "a1:all"},
             Case{12, "state=\"x\" OR sessionId<>\"0\"",
                  BASE + " AND sessionId=\"12\" AND (state=\"x\" OR sessionId<>\"0\")", "a1:12"},
         }) {
        SCOPED_TRACE(c.query);
        const size_t sent = received(*ork, "resumeSession");
        const size_t audits = auditLines().size();
        const std::string answer = ask(controlBody("Resume", "a1", c.sessionId, "my note", c.filter), "u1");
        EXPECT_TRUE(emptyAnswer(answer, "lumResumeSessionResponse")) << answer;
        std::map<std::string, std::string> args = argsOf(*ork, "resumeSession", sent);
        EXPECT_EQ(c.query, args["query"]);
        EXPECT_EQ(text(25267, {"u1", "my note"}), args["last"]);
        ASSERT_TRUE(waitAudit(audits + 1));
        EXPECT_EQ(std::vector<std::string>{text(25284, {"u1", c.target, ""})}, newAudits(audits));
    }
    const size_t sent = received(*ork, "resumeSession");
    const std::string fault = faultOf(ask(controlBody("Resume", "a1", 0, "c", "a=\"1\") or (b=\"2\"")));
    const std::string prefix = "60009:" + text(25273, {"a1"}) + " : ";
    EXPECT_EQ(prefix, fault.substr(0, prefix.size())) << fault;
    EXPECT_EQ(sent, received(*ork, "resumeSession"));
}

// Faults: the prefix names the session or the application, the error is
// the session manager's or the application's state, and the failure record
// carries the error text.
TEST_F(SessionControlTest, FailuresAndTheirRecords) {
    const std::string noSession = text(32009, {"42"});
    ASSERT_EQ(0, ork->command("script terminateSession fail 0xC8007D09 42"));
    ASSERT_EQ(0, ork->command("script resumeSession fail 0xC8007D09 42"));
    registerApp("e1", "/E");
    struct Case {
        std::string operation, name;
        unsigned sessionId;
        std::string fault, audit;
    };
    for (const Case& c : {
             Case{"Terminate", "a1", 42, "32009:" + text(25225, {"a1:42"}) + " : " + noSession,
                  text(25289, {"admin", "a1:42", noSession})},
             Case{"Resume", "a1", 0, "32009:" + text(25273, {"a1"}) + " : " + noSession,
                  text(25285, {"admin", "a1:all", noSession})},
             Case{"Stop", "e1", 3, "25255:" + text(25226, {"e1:3"}) + " : " + text(25255),
                  text(25287, {"admin", "e1:3", text(25255)})},
             Case{"Mod", "e1", 0, "25255:" + text(25275, {"e1"}) + " : " + text(25255), ""},
             Case{"Stop", "zz", 0, "25003:" + text(25272, {"zz"}) + " : " + text(25003, {"zz"}),
                  text(25287, {"admin", "zz:all", text(25003, {"zz"})})},
             Case{"Resume", "", 0, "25238:" + text(25273, {""}) + " : " + text(25238), ""},
         }) {
        SCOPED_TRACE(c.operation + " " + c.name);
        const size_t audits = auditLines().size();
        EXPECT_EQ(c.fault, faultOf(ask(controlBody(c.operation, c.name, c.sessionId, "c", ""))));
        if (c.audit.empty()) continue;
        ASSERT_TRUE(waitAudit(audits + 1));
        EXPECT_EQ(std::vector<std::string>{c.audit}, newAudits(audits));
    }
}

// A disabled application: the control is refused with 25233 and its
// session manager, still running, receives nothing.
TEST_F(SessionControlTest, ADisabledApplicationsManagerReceivesNothing) {
    AdminCall disable(adminPort, post("<kelo:lumDisableApp><appName>a1</appName><saveWorkload>true</saveWorkload>"
                                      "</kelo:lumDisableApp>"));
    const std::string line = ork->waitLine("shutdownApp ");
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(line, parts, testing_util::Regex("shutdownApp (\\S+) (\\S+)"))) << line << log();
    ASSERT_EQ(0, ork->command("answer shutdownAppResp " + parts[1].str() + " " + parts[2].str()));
    ASSERT_EQ("", faultOf(disable.answer())) << log();
    for (const char* operation : {"Terminate", "Stop", "Resume", "Mod"}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ("25233:", faultOf(ask(controlBody(operation, "a1", 0, "c", ""))).substr(0, 6));
    }
    EXPECT_TRUE(ork->linesStarting({"args terminateSession", "args stopSession", "args resumeSession",
                                    "args modSession"})
                    .empty());
}

// A filter that does not compile on its own (here: one that would close the
// query's bracket early) is refused; nothing reaches the session manager.
TEST_F(SessionControlTest, AnUncompilableFilterSendsNothing) {
    const size_t audits = auditLines().size();
    const std::string fault = faultOf(ask(controlBody("Stop", "a1", 42, "c", "a=\"1\") or (b=\"2\""), "u1"));
    const std::string prefix = "60009:" + text(25226, {"a1:42"}) + " : ";
    EXPECT_EQ(prefix, fault.substr(0, prefix.size())) << fault;
    ASSERT_TRUE(waitAudit(audits + 1));
    const std::vector<std::string> records = newAudits(audits);
    ASSERT_EQ(1u, records.size());
    const std::string failed = "User u1 failed to stop the sessions a1:42: ";
    EXPECT_EQ(failed, records[0].substr(0, failed.size())) << records[0];
    EXPECT_TRUE(ork->linesStarting({"args stopSession"}).empty());
}

// A request without a security header: the real security manager refuses
// it before the permission check, the fault carries the id, the failed
// string and the text, the audit record names the caller by its port and
// address, and the session manager receives nothing.
TEST_F(SessionControlTest, ARequestWithoutAHeaderIsRefusedAndAuditedUnderItsPeer) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:kelo=\"" +
                            std::string(adminsoap::NAMESPACE_BASE) + "/v3\"><SOAP-ENV:Body>" +
                            controlBody("Terminate", "a1", 0, "c", "") + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const size_t audits = auditLines().size();
    AdminCall call(adminPort, "POST / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: text/xml; "
                              "charset=utf-8\r\nContent-Length: " +
                                  std::to_string(xml.size()) + "\r\n\r\n" + xml);
    const std::string answer = call.answer();
    EXPECT_EQ(0u, answer.find("HTTP/1.1 500 ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
    const std::string fault = faultOf(answer);
    const std::string failed = text(25271, {"a1"}) + " : ";
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(fault, parts, testing_util::Regex("([0-9]+):(.*)"))) << answer;
    ASSERT_EQ(failed, parts[2].str().substr(0, failed.size())) << fault;
    // The security library's refusal, as the director words it.
    const std::string reason = parts[2].str().substr(failed.size());
    EXPECT_NE("", reason);
    EXPECT_NE("0", parts[1].str());
    ASSERT_TRUE(waitAudit(audits + 1));
    const std::string user = std::to_string(call.localPort()) + "@127.0.0.1";
    EXPECT_EQ(std::vector<std::string>{text(25289, {user, "a1:all", reason})}, newAudits(audits));
    EXPECT_TRUE(ork->linesStarting({"args terminateSession"}).empty());
}

}  // namespace
