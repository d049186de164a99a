// A real lum answering kelo:lumViewTask and kelo:lumTerminateTask: the task
// query it sends the session manager, where the records come from (the
// manager, the task history, both), the per-task answer and audit of a
// termination, and the mend: a filter joins the query in brackets and one
// that does not compile alone is refused before anything is asked or read.
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "servers/lum/tests/DirectorDoubles.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;

class TaskAdminTest : public SessionAdminStack {
protected:
    void SetUp() override {
        SessionAdminStack::SetUp();
        startDirector();
        ork = runSessionManager("a1", "/X");
        ASSERT_TRUE(ork);
    }

    std::vector<std::string> newAudits(size_t before) const {
        std::vector<std::string> texts;
        const std::vector<std::string> lines = auditLines();
        for (size_t i = before; i < lines.size(); ++i) texts.push_back(auditText(lines[i]));
        return texts;
    }

    std::unique_ptr<testing_util::TestOrkProcess> ork;
};

std::string item(const std::string& text) { return "<item>" + text + "</item>"; }

const std::string BASE = "SELECT * FROM task WHERE appName=\"a1\"";

// The query and the count the session manager is asked with: the session
// and task conditions, the filter bracketed, one record for a named task.
TEST_F(TaskAdminTest, TheTaskQueryAndCount) {
    ASSERT_EQ(0, ork->command("script getTaskInfo ok 1 " + item("m")));
    struct Case {
        unsigned sessionId, taskId;
        std::string filter;
        int maxCap;
        std::string query, cap;
    };
    for (const Case& c : {
             Case{0, 0, "", 5, BASE, "5"},
             Case{3, 0, "", -1, BASE + " AND sessionId=\"3\"", "2000"},
             Case{3, 7, "", 50, BASE + " AND sessionId=\"3\" AND taskId=\"7\"", "1"},
             Case{12, 0, "state=\"x\" OR sessionId<>\"0\"", 0,
                  BASE + " AND sessionId=\"12\" AND (state=\"x\" OR sessionId<>\"0\")", "2000"},
         }) {
        SCOPED_TRACE(c.query);
        const size_t before = received(*ork, "getTaskInfo");
        const std::string answer = ask(viewTaskBody("a1", c.sessionId, c.taskId, c.filter, c.maxCap), "u1");
        EXPECT_EQ("", faultOf(answer)) << answer;
        std::map<std::string, std::string> args = argsOf(*ork, "getTaskInfo", before);
        EXPECT_EQ(c.query, args["query"]);
        EXPECT_EQ(c.cap, args["cap"]);
    }
}

// Where the records come from, by filter, the manager's answer, the history,
// the task id and the maximum count.
TEST_F(TaskAdminTest, TheSourcesOfTheRecords) {
    const std::string h1 = item("h1"), h2 = item("h2"), h3 = item("h3");
    const std::string failed = text(25224) + " : ";
    // Task 5 as the manager listed it, and again from the files once it
    // finished (its row written before the director read them); task 5 of an
    // earlier run, made at another time.
    const std::string live5 = item("<taskId>5</taskId><state>Done</state><submitTime>9</submitTime>"
                                   "<submitTimeUsec>3</submitTimeUsec>");
    const std::string written5 = item("<taskId>5</taskId><state>Done</state><submitTime>9</submitTime>"
                                      "<submitTimeUsec>3</submitTimeUsec><x>1</x>");
    const std::string earlier5 = item("<taskId>5</taskId><state>Done</state><submitTime>2</submitTime>"
                                      "<submitTimeUsec>3</submitTimeUsec>");
    struct Case {
        unsigned taskId;
        int maxCap;
        std::string filter, script;
        std::vector<std::string> history;
        bool historyRead;
        std::string records, fault;
    };
    for (const Case& c : {
             Case{0, 10, "state=\"running\"", "ok 0", {h1}, false, "", ""},
             Case{0, 10, "state=\"RUNNING\"", "ok 1 " + item("m"), {h1}, false, item("m"), ""},
             Case{0, 3, "state=\"done\"", "ok 1 " + item("m"), {h1, h2, h3}, true, item("m") + h1 + h2, ""},
             Case{0, 10, "state=\"pending\"", "ok 1 " + item("m"), {h1}, false, item("m"), ""},
             Case{0, 10, "state=\"pending\" or state=\"done\"", "ok 0", {h1}, true, h1, ""},
             Case{7, 50, "", "ok 1 " + item("m7"), {h1}, false, item("m7"), ""},
             Case{7, 50, "", "ok 0", {}, true, "", "32035:" + failed + text(32035, {"7", "3"})},
             Case{7, 50, "", "fail 0xC8007D09 3", {h1}, true, h1, ""},
             Case{7, 50, "", "fail 0xC8007D23 7 3", {h1}, true, h1, ""},
             Case{0, 10, "", "fail 0xC80061AB zz", {h1}, false, "", "25003:" + failed + text(25003, {"zz"})},
             Case{0, 10, "state=\"done\"", "ok 1 " + live5, {h1, written5, earlier5}, true, live5 + h1 + earlier5, ""},
         }) {
        SCOPED_TRACE(std::to_string(c.taskId) + "|" + std::to_string(c.maxCap) + "|" + c.filter + "|" + c.script);
        ASSERT_EQ(0, ork->command("script getTaskInfo " + c.script));
        setTaskHistory(c.history);
        const size_t read = historyQueries().size();
        const std::string answer = ask(viewTaskBody("a1", 3, c.taskId, c.filter, c.maxCap));
        EXPECT_EQ(c.fault, faultOf(answer)) << answer;
        EXPECT_EQ(c.records, elementText(answer, "taskAttrVector")) << answer;
        EXPECT_EQ(read + (c.historyRead ? 1 : 0), historyQueries().size());
    }
}

// Without a count, or with one below 1, at most 2000 records are answered.
TEST_F(TaskAdminTest, AtMost2000RecordsByDefault) {
    ASSERT_EQ(0, ork->command("script getTaskInfo ok 0"));
    std::vector<std::string> history;
    for (int i = 0; i < 2005; ++i) history.push_back(item(std::to_string(i)));
    setTaskHistory(history);
    for (int maxCap : {0, -5}) {
        SCOPED_TRACE(maxCap);
        const std::string answer = ask(viewTaskBody("a1", 0, 0, "", maxCap));
        EXPECT_EQ(2000u, elementTexts(answer, "item").size()) << faultOf(answer);
    }
}

// A disabled application: its finished tasks stay viewable from the history,
// while a filter for running tasks only is refused.
TEST_F(TaskAdminTest, ADisabledApplication) {
    const std::string registered = ask(registerBody(profile("d1", "/X"), false));
    ASSERT_EQ("disabled", elementText(registered, "state")) << registered;
    setTaskHistory({item("h1")});
    EXPECT_EQ("25233:" + text(25224) + " : " + text(25233, {"d1"}),
              faultOf(ask(viewTaskBody("d1", 0, 0, "state=\"running\"", 0))));
    const std::string done = ask(viewTaskBody("d1", 0, 0, "state=\"done\"", 0));
    EXPECT_EQ("", faultOf(done)) << done;
    EXPECT_EQ(item("h1"), elementText(done, "taskAttrVector"));
    EXPECT_EQ("25238:" + text(25224) + " : " + text(25238), faultOf(ask(viewTaskBody("", 0, 0, "", 0))));
}

// A version-2 requester gets the manager's version-3 records without the
// fields its schema does not know.
TEST_F(TaskAdminTest, AVersion2RequesterGetsItsOwnFields) {
    const std::string v3 = "<item><taskId>1</taskId><state>running</state><taskTag>t</taskTag>"
                           "<lastFailureReason>r</lastFailureReason><comment>c</comment></item>";
    ASSERT_EQ(0, ork->command("script getTaskInfo ok 1 " + v3));
    const std::string v2 = elementText(ask(viewTaskBody("a1", 0, 0, "state=\"running\"", 0), "admin", "/v2"),
                                       "taskAttrVector");
    EXPECT_NE(std::string::npos, v2.find("<taskTag>t</taskTag>")) << v2;
    EXPECT_EQ(std::string::npos, v2.find("lastFailureReason")) << v2;
    EXPECT_EQ(std::string::npos, v2.find("<comment>")) << v2;
    const std::string same = elementText(ask(viewTaskBody("a1", 0, 0, "state=\"running\"", 0)), "taskAttrVector");
    EXPECT_EQ(v3, same);
}

// A filter that does not compile alone is refused before the manager or the
// history is asked.
TEST_F(TaskAdminTest, AnUncompilableFilterAsksNobody) {
    const size_t asked = received(*ork, "getTaskInfo");
    const size_t read = historyQueries().size();
    for (const char* filter : {"state=\"x\") or (state=\"done\"", "(("}) {
        SCOPED_TRACE(filter);
        const std::string fault = faultOf(ask(viewTaskBody("a1", 12, 0, filter, 0)));
        const std::string prefix = "60009:" + text(25224) + " : ";
        EXPECT_EQ(prefix, fault.substr(0, prefix.size())) << fault;
    }
    EXPECT_EQ(asked, received(*ork, "getTaskInfo"));
    EXPECT_EQ(read, historyQueries().size());
}

// Three tasks, the second not terminated: three items in the manager's
// order, only the second with the failed-string of its task, the text
// escaped; one audit record per task.
TEST_F(TaskAdminTest, TerminateAnswersAndAuditsEachTask) {
    ASSERT_EQ(0, ork->command("script terminateTask ok 12|1|gone 13|0|a<b&c\"d'e> 14|1|gone"));
    const size_t audits = auditLines().size();
    const std::string answer = ask(terminateTaskBody("a1", 7, {12, 13, 14}, "why", "state=\"running\""), "u1");
    EXPECT_EQ("", faultOf(answer)) << answer;
    const std::string failed = text(25321, {"a1:7:13"}) + " : ";
    EXPECT_EQ("<item>\n\t<taskTerminateResult>gone</taskTerminateResult>\n</item>"
              "<item>\n\t<taskTerminateResult>" +
                  testing_util::xmlEscaped(failed) + "a&lt;b&amp;c&quot;d&apos;e&gt;</taskTerminateResult>\n</item>"
                                      "<item>\n\t<taskTerminateResult>gone</taskTerminateResult>\n</item>",
              elementText(answer, "taskTerminateResultVector"));
    std::map<std::string, std::string> args = argsOf(*ork, "terminateTask");
    EXPECT_EQ("u1", args["user"]);
    EXPECT_EQ("7", args["session"]);
    EXPECT_EQ("12,13,14", args["tasks"]);
    EXPECT_EQ("state=\"running\"", args["query"]);
    EXPECT_EQ(text(25318, {"u1", "why"}), args["last"]);
    ASSERT_TRUE(waitAudit(audits + 3));
    EXPECT_EQ((std::vector<std::string>{text(25319, {"u1", "a1:7:12", ""}),
                                        text(25320, {"u1", "a1:7:13", "a<b&c\"d'e>"}),
                                        text(25319, {"u1", "a1:7:14", ""})}),
              newAudits(audits));
}

// Without a connected manager: the fault 25255 and one record for the whole
// request; an empty result list: an empty answer and no record (the record
// after it is the next request's).
TEST_F(TaskAdminTest, TerminateFailuresAndEmptyResults) {
    registerApp("e1", "/E");
    size_t audits = auditLines().size();
    EXPECT_EQ("25255:" + text(25321, {"e1:7:12,13"}) + " : " + text(25255),
              faultOf(ask(terminateTaskBody("e1", 7, {12, 13}, "c", ""))));
    ASSERT_TRUE(waitAudit(audits + 1));
    EXPECT_EQ(std::vector<std::string>{text(25320, {"admin", "e1:7:12,13", text(25255)})}, newAudits(audits));

    ASSERT_EQ(0, ork->command("script terminateTask ok"));
    audits = auditLines().size();
    const std::string empty = ask(terminateTaskBody("a1", 7, {12}, "c", ""));
    EXPECT_EQ("", faultOf(empty)) << empty;
    EXPECT_EQ("", elementText(empty, "taskTerminateResultVector"));
    ASSERT_EQ(0, ork->command("script terminateTask fail 0xC8007D09 7"));
    EXPECT_EQ("32009:" + text(25321, {"a1:7:"}) + " : " + text(32009, {"7"}),
              faultOf(ask(terminateTaskBody("a1", 7, {}, "c", ""))));
    ASSERT_TRUE(waitAudit(audits + 1));
    EXPECT_EQ(std::vector<std::string>{text(25320, {"admin", "a1:7:", text(32009, {"7"})})}, newAudits(audits));
}

}  // namespace
