// A real lum answering kelo:lumViewSession: the query it composes, where the
// records come from (the session manager, the history, both), the owner a
// filter names, and the mend: a filter that closes its bracket early is
// refused before anything is asked or read.
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "servers/lum/tests/DirectorDoubles.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;

class ViewSessionTest : public SessionAdminStack {
protected:
    void SetUp() override {
        SessionAdminStack::SetUp();
        startDirector();
        ork = runSessionManager("a1", "/X");
        ASSERT_TRUE(ork);
    }

    std::unique_ptr<testing_util::TestOrkProcess> ork;
};

std::string item(const std::string& text) { return "<item>" + text + "</item>"; }

// The query reaches the session manager as composed: the session, the
// caller's own sessions when it may not see others', the filter bracketed.
TEST_F(ViewSessionTest, TheQueryTexts) {
    ASSERT_EQ(0, ork->command("script getSessionInfo ok 1 <item>m</item>"));
    struct Case {
        std::string user;
        unsigned sessionId;
        std::string filter, query, cap;
    };
    for (const Case& c : {
             Case{"admin", 7, "", "SELECT * FROM session WHERE appName=\"a1\" AND sessionId=\"7\"", "1"},
             Case{"u1", 0, "state=\"open\"",
                  "SELECT * FROM session WHERE appName=\"a1\" AND userName=\"u1\" AND (state=\"open\")", "2000"},
             Case{"admin", 0, "state=\"open\" or userName=\"u2\"",
                  "SELECT * FROM session WHERE appName=\"a1\" AND (state=\"open\" or userName=\"u2\")", "2000"},
         }) {
        SCOPED_TRACE(c.query);
        const size_t before = received(*ork, "getSessionInfo");
        const std::string answer = ask(viewSessionBody("a1", c.sessionId, c.filter, 0), c.user);
        EXPECT_EQ("", faultOf(answer)) << answer;
        std::map<std::string, std::string> args = argsOf(*ork, "getSessionInfo", before);
        EXPECT_EQ(c.query, args["query"]);
        EXPECT_EQ(c.cap, args["cap"]);
    }
}

// Where the records come from, by session id, maximum count, filter and the
// session manager's answer.
TEST_F(ViewSessionTest, TheSourcesOfTheRecords) {
    const std::string h1 = item("h1"), h2 = item("h2"), h3 = item("h3");
    std::vector<std::string> eight;
    std::string firstSix;
    for (int i = 1; i <= 8; ++i) {
        eight.push_back(item("h" + std::to_string(i)));
        if (i <= 6) firstSix += eight.back();
    }
    const std::string noSession = "25274:" + text(25223) + " : " + text(25274);
    // Session 4 as the manager listed it open, and from the files once it
    // closed before the director read them; session 4 of an earlier run.
    const std::string open4 = item("<sessionId>4</sessionId><state>Open</state><createTime>9</createTime>");
    const std::string closed4 = item("<sessionId>4</sessionId><state>Closed</state><createTime>9</createTime>");
    const std::string earlier4 = item("<sessionId>4</sessionId><state>Closed</state><createTime>2</createTime>");
    struct Case {
        unsigned sessionId;
        int maxCap;
        std::string filter, script;
        std::vector<std::string> history;
        bool managerAsked, historyRead;
        std::string records, fault;
    };
    for (const Case& c : {
             Case{7, 50, "", "ok 1 " + item("m7"), {h1}, true, false, item("m7"), ""},
             Case{7, 50, "", "ok 0", {h1, h2}, true, true, h1, ""},
             Case{7, 50, "", "ok 0", {}, true, true, "", noSession},
             Case{7, 50, "", "fail 0xC8007D09 7", {}, true, true, "", noSession},
             Case{0, 0, "", "ok 0", {h1, h2, h3}, true, true, h1 + h2 + h3, ""},
             Case{0, 10, "", "ok 10 " + item("m"), {h1}, true, true, item("m"), ""},
             Case{0, 10, "", "ok 4 " + item("m"), eight, true, true, item("m") + firstSix, ""},
             Case{0, 10, "state=\"open\"", "ok 0", {h1}, true, false, "", ""},
             Case{0, 10, "state=\"Closed\"", "ok 1 " + item("m"), {h1}, false, true, h1, ""},
             Case{0, 10, "state=\"open\" or state=\"closed\"", "ok 1 " + item("m"), {h1}, true, true,
                  item("m") + h1, ""},
             Case{0, 10, "", "fail 0xC8007D09 3", {h1}, true, true, h1, ""},
             Case{0, 10, "", "fail 0xC80061AB zz", {h1}, true, false, "",
                  "25003:" + text(25223) + " : " + text(25003, {"zz"})},
             Case{0, 10, "", "ok 1 " + open4, {h1, closed4, earlier4}, true, true, open4 + h1 + earlier4, ""},
         }) {
        SCOPED_TRACE(std::to_string(c.sessionId) + "|" + std::to_string(c.maxCap) + "|" + c.filter + "|" +
                     c.script);
        ASSERT_EQ(0, ork->command("script getSessionInfo " + c.script));
        setHistory(c.history);
        const size_t asked = received(*ork, "getSessionInfo");
        const size_t read = historyQueries().size();
        const std::string answer = ask(viewSessionBody("a1", c.sessionId, c.filter, c.maxCap));
        EXPECT_EQ(c.fault, faultOf(answer)) << answer;
        EXPECT_EQ(c.records, elementText(answer, "sessionAttrVector")) << answer;
        EXPECT_EQ(asked + (c.managerAsked ? 1 : 0), received(*ork, "getSessionInfo"));
        EXPECT_EQ(read + (c.historyRead ? 1 : 0), historyQueries().size());
    }
}

// A disabled application: its finished sessions stay viewable from the
// history, while a filter for live sessions only is refused.
TEST_F(ViewSessionTest, ADisabledApplication) {
    const std::string answer = ask(registerBody(profile("d1", "/X"), false));
    ASSERT_EQ("disabled", elementText(answer, "state")) << answer;
    setHistory({item("h1")});
    EXPECT_EQ("25233:" + text(25223) + " : " + text(25233, {"d1"}),
              faultOf(ask(viewSessionBody("d1", 0, "state=\"suspended\"", 0))));
    const std::string history = ask(viewSessionBody("d1", 0, "", 0));
    EXPECT_EQ("", faultOf(history)) << history;
    EXPECT_EQ(item("h1"), elementText(history, "sessionAttrVector"));
    EXPECT_EQ("25003:" + text(25223) + " : " + text(25003, {"zz"}), faultOf(ask(viewSessionBody("zz", 0, "", 0))));
    EXPECT_EQ("25238:" + text(25223) + " : " + text(25238), faultOf(ask(viewSessionBody("", 0, "", 0))));
}

// The owner the filter compares userName with is the one the security
// check sees: u1 may ask for its own sessions, not for u2's; a filter that
// would close the query's bracket early is refused before the session
// manager or the history is asked.
TEST_F(ViewSessionTest, TheFiltersOwnerAndAnEarlyBracket) {
    ASSERT_EQ(0, ork->command("script getSessionInfo ok 0"));
    EXPECT_EQ("", faultOf(ask(viewSessionBody("a1", 0, "userName=\"u1\"", 0), "u1")));
    const std::string refused = faultOf(ask(viewSessionBody("a1", 0, "userName=\"u2\"", 0), "u1"));
    EXPECT_NE("", refused);
    EXPECT_EQ(std::string::npos, refused.find(text(25238)));
    EXPECT_EQ("", faultOf(ask(viewSessionBody("a1", 0, "userName=\"u2\"", 0), "admin")));

    const size_t asked = received(*ork, "getSessionInfo");
    const size_t read = historyQueries().size();
    for (const char* filter : {"state=\"x\") or (state=\"closed\"", "state=\"closed\") or (state=\"x\"", "(("}) {
        SCOPED_TRACE(filter);
        const std::string fault = faultOf(ask(viewSessionBody("a1", 0, filter, 0), "u1"));
        EXPECT_EQ("60009:" + text(25223) + " : ", fault.substr(0, 9 + text(25223).size())) << fault;
    }
    EXPECT_EQ(asked, received(*ork, "getSessionInfo"));
    EXPECT_EQ(read, historyQueries().size());
}

}  // namespace
