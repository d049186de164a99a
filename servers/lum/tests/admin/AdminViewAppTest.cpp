// A real lum answering kelo:lumViewApp: the registry's applications by name,
// consumer and state, the figures of a named application's session manager,
// the record fields, and the mend: a view naming another consumer's
// application neither shows it nor asks its session manager.
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/admin/commands/LumAdminViewAppCommand.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace lum_test;

class ViewAppTest : public SessionAdminStack {
protected:
    // The <item> records of the answer.
    static std::vector<std::string> items(const std::string& answer) { return elementTexts(answer, "item"); }
    static std::vector<std::string> namesOf(const std::string& answer) {
        std::vector<std::string> names;
        for (const std::string& item : items(answer)) names.push_back(elementText(item, "appName"));
        std::sort(names.begin(), names.end());
        return names;
    }
};

const std::vector<std::string> ZERO_FIGURES = {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};

std::vector<std::string> figuresOf(const std::string& item) {
    std::vector<std::string> figures;
    const std::string detail = elementText(item, "detail");
    for (const char* name : {"openSession", "closeSession", "suspendSession", "abortSession", "totalRunningTask",
                             "totalPendingTask", "totalDoneTask", "totalErrorTask", "lastSessionAbortTime",
                             "lastTaskErrorTime"})
        figures.push_back(elementText(detail, name));
    return figures;
}

// Requests and what the answer lists, or the fault it gets, over a1 (running
// session manager, /X), d1 (disabled, /X) and e1 (enabled, never started,
// /E).
TEST_F(ViewAppTest, TheListingByRequest) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    const std::string answer = ask(registerBody(profile("d1", "/X"), false));
    ASSERT_EQ("disabled", elementText(answer, "state")) << answer;
    registerApp("e1", "/E");
    const std::string viewFailed = text(25222);
    struct Case {
        std::string name, consumer, filter;
        bool detail;
        std::vector<std::string> listed;
        std::string fault;
    };
    for (const Case& c : {
             Case{"", "", "", false, {"a1", "d1", "e1"}, ""},
             Case{"a1", "", "", false, {"a1"}, ""},
             Case{"zz", "", "", false, {}, "25003:" + viewFailed + " : " + text(25003, {"zz"})},
             Case{"zz", "/X", "", true, {}, "25003:" + viewFailed + " : " + text(25003, {"zz"})},
             Case{"a1", "", "disabled", false, {}, "25003:" + viewFailed + " : " + text(25003, {"a1"})},
             Case{"", "", "enabled", false, {"a1", "e1"}, ""},
             Case{"", "/X", "", false, {"a1", "d1"}, ""},
             Case{"d1", "", "", true, {}, "25233:" + viewFailed + " : " + text(25233, {"d1"})},
             Case{"e1", "", "", true, {"e1"}, ""},
         }) {
        SCOPED_TRACE(c.name + "|" + c.consumer + "|" + c.filter + (c.detail ? "|detail" : ""));
        const std::string reply = ask(viewAppBody(c.name, c.consumer, c.filter, c.detail));
        EXPECT_EQ(c.fault, faultOf(reply)) << reply;
        EXPECT_EQ(c.listed, namesOf(reply)) << reply;
        for (const std::string& item : items(reply)) {
            EXPECT_EQ(ZERO_FIGURES, figuresOf(item));
            EXPECT_EQ(std::string::npos, item.find("hostPidPairs"));
            EXPECT_EQ(std::string::npos, item.find("<lastTaskError>"));
            const std::string name = elementText(item, "appName");
            EXPECT_EQ(name == "d1" ? "disabled" : "enabled", elementText(item, "state"));
        }
    }
    EXPECT_EQ(0u, received(*ork, "getAppInfo")) << "only a1 with detail asks its session manager";
}

// With detail, the session manager's figures fill the detail fields by
// their order, its (host, pid) pairs come last pair first, and the text of
// its last error follows them.
TEST_F(ViewAppTest, TheSessionManagersFiguresAndPairs) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script getAppInfo ok 1 2 3 4 5 6 7 8 9 10 a|1 b|2 error=ServiceStartFailed:why"));
    const std::string answer = ask(viewAppBody("a1", "", "", true));
    ASSERT_EQ(1u, items(answer).size()) << answer << log();
    const std::string item = items(answer)[0];
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), figuresOf(item));
    EXPECT_EQ("b|2;a|1;", elementText(item, "hostPidPairs"));
    EXPECT_EQ("ServiceStartFailed:why", elementText(item, "lastTaskError"));
    EXPECT_LT(item.find("</hostPidPairs>"), item.find("<lastTaskError>")) << item;
    EXPECT_EQ("a1", argsOf(*ork, "getAppInfo")["app"]);
    EXPECT_EQ(std::to_string(ork->pid()), elementText(item, "orkPid"));
    EXPECT_NE("0", elementText(item, "orkStartTime"));
    EXPECT_EQ(hostName(), elementText(item, "orkHost"));
    // The handle's state comes last: a reader that does not know it stops before it.
    EXPECT_EQ("Running", elementText(item, "orkState"));
    EXPECT_LT(item.find("</profileData>"), item.find("<orkState>")) << item;
}

// The manager's failure is the view's fault; a manager that does not answer
// is given up only by the request time-out, which this test does not wait
// for.
TEST_F(ViewAppTest, TheSessionManagersFailureIsTheFault) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> ork = runSessionManager("a1", "/X");
    ASSERT_TRUE(ork);
    ASSERT_EQ(0, ork->command("script getAppInfo fail 0xC8007D09 7"));
    EXPECT_EQ("32009:" + text(25222) + " : " + text(32009, {"7"}), faultOf(ask(viewAppBody("a1", "", "", true))));
}

// The fields of a record: a handle without a live connection has an empty
// host and no pid or start time; the profile travels with its zero byte;
// a profile without a format version reports "3.1"; the protocol version
// is 3 whatever the request's schema version.
TEST_F(ViewAppTest, TheRecordFields) {
    startDirector();
    registerApp("w1", "/W", true, true);
    // A profile of format 3.1 (its KELO section then needs a TEP section).
    std::string unversioned = profile("v1", "/V");
    for (const std::pair<std::string, std::string>& edit :
         {std::make_pair(std::string("<Profile version=\"4.0\">"), std::string("<Profile version=\"3.1\">")),
          std::make_pair(std::string("<KELO version=\"4.0\">"), std::string("<KELO><TEP><osTypes/></TEP>"))})
        unversioned.replace(unversioned.find(edit.first), edit.first.size(), edit.second);
    const std::string registered = ask(registerBody(unversioned, false));
    ASSERT_EQ("enabled", elementText(registered, "state")) << registered;

    for (const char* version : {"/v3", "/v2", ""}) {
        SCOPED_TRACE(version);
        const std::string waiting = ask(viewAppBody("w1", "", "", false), "admin", version);
        ASSERT_EQ(1u, elementTexts(waiting, "item").size()) << waiting;
        EXPECT_TRUE(testing_util::regexSearch(waiting, testing_util::Regex("<orkHost( */>|></orkHost>)"))) << waiting;
        EXPECT_EQ("0", elementText(waiting, "orkPid"));
        EXPECT_EQ("0", elementText(waiting, "orkStartTime"));
        EXPECT_EQ("3", elementText(waiting, "protocolVersion"));
        EXPECT_EQ("4.0", elementText(waiting, "orkVersion"));
        EXPECT_EQ("/W", elementText(waiting, "consumer"));
    }
    const std::string answer = ask(viewAppBody("v1", "", "", false));
    EXPECT_EQ("3.1", elementText(answer, "orkVersion")) << answer;
    EXPECT_TRUE(testing_util::regexSearch(answer, testing_util::Regex("<orkHost( */>|></orkHost>)"))) << answer;
    const std::string stored = readFile(home + "/profiles/enabled/v1.xml");
    const std::string bytes = decodeBase64(elementText(answer, "profileData"));
    ASSERT_EQ(stored.size() + 1, bytes.size());
    EXPECT_EQ(stored + std::string(1, '\0'), bytes);
}

TEST(ViewAppFieldsTest, TheManagersHostAndItsPairs) {
    struct Case {
        std::string url, host;
    };
    for (const Case& c : {Case{"tranzo:TCPIPv4||hostA:7870", "hostA"}, Case{"hostA:7870", "hostA"},
                          Case{"hostA", "hostA"}, Case{"tranzo:TCPIPv4||[::1]:7870", "[::1]"}, Case{"", ""}}) {
        EXPECT_EQ(c.host, LumAdminViewAppCommand::hostOfUrl(c.url.c_str()).c_str()) << c.url;
    }
    EXPECT_STREQ("b|2;a|1;", LumAdminViewAppCommand::hostPidText({{"a", "1"}, {"b", "2"}}).c_str());
    EXPECT_STREQ("", LumAdminViewAppCommand::hostPidText({}).c_str());
}

// u1 may view consumer /X only: naming another consumer's application
// together with /X shows nothing and leaves that application's session
// manager alone.
TEST_F(ViewAppTest, AnotherConsumersApplicationIsNeitherShownNorAsked) {
    startDirector();
    std::unique_ptr<testing_util::TestOrkProcess> other = runSessionManager("b1", "/B");
    ASSERT_TRUE(other);
    registerApp("x1", "/X");
    for (bool detail : {true, false}) {
        SCOPED_TRACE(detail);
        EXPECT_EQ("25003:" + text(25222) + " : " + text(25003, {"b1"}),
                  faultOf(ask(viewAppBody("b1", "/X", "", detail), "u1")));
    }
    EXPECT_EQ(0u, received(*other, "getAppInfo"));
    // Its own consumer's application is shown; without a consumer the view
    // is refused for b1 by the security check.
    EXPECT_EQ((std::vector<std::string>{"x1"}), namesOf(ask(viewAppBody("", "", "", false), "u1")));
    EXPECT_NE("", faultOf(ask(viewAppBody("b1", "", "", true), "u1")));
    EXPECT_EQ(0u, received(*other, "getAppInfo"));
}

}  // namespace
