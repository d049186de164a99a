// The administration answers of a real stack against the shipped schema
// (the build's kelo.xsd, what a SOAP client of any language reads them
// with): a stack folder laid out by scripts/run.sh, the local agent with the
// director, the session manager and an instance manager running the echoing
// test service, and a client whose session is live while the first answers
// are read and finished (read from the history files) for the last ones.
// Each answer's response element is checked by xmllint against the schema,
// and zeep reads the session and task answers through the shipped WSDL in
// strict mode with every field filled.
#include "servers/lum/tests/AdminRequests.h"
#include "servers/lum/tests/DirectorDoubles.h"

#include "interfaces/adminsoap/AdminNamespace.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/StackProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using testing_util::readFile;

const char* const APPLICATION = "schemaapp";
const char* const SESSION_TYPE = "schemaTest";

// The answer's response element on its own, with the kelo namespace it was
// written in declared on it: "" when the answer has none.
std::string responseElement(const std::string& answer, const std::string& operation) {
    const std::string open = "<kelo:" + operation + "Response";
    const size_t from = answer.find(open);
    if (from == std::string::npos) return "";
    const std::string close = "</kelo:" + operation + "Response>";
    size_t to = answer.find(close, from);
    size_t end = to == std::string::npos ? std::string::npos : to + close.size();
    if (to == std::string::npos) {
        // An empty response element.
        to = answer.find("/>", from);
        if (to == std::string::npos) return "";
        end = to + 2;
    }
    testing_util::RegexMatch uri;
    if (!testing_util::regexSearch(answer, uri, testing_util::Regex("xmlns:kelo=\"([^\"]+)\""))) return "";
    std::string element = answer.substr(from, end - from);
    element.insert(open.size(), " xmlns:kelo=\"" + uri[1].str() + "\"");
    return element;
}

class AdminSchemaStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    void startStack() {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
        testing_util::RegexMatch found;
        const std::string layout = readFile(stack.file("layout.out"));
        ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
        adminPassword = found[1].str();
        // The session type keeps its sessions' and tasks' history.
        profile = testing_util::oneServiceProfile(APPLICATION, SESSION_TYPE, TEST_SERVICE);
        profile = testing_util::regexReplace(profile, testing_util::Regex("History=\"none\""), "History=\"all\"");
        const std::string sample = stack.file(std::string(APPLICATION) + ".xml");
        testing_util::writeFile(sample, profile);
        ASSERT_EQ(0, stack.addProfile(sample, stack.file("profile.out"))) << readFile(stack.file("profile.out"));
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "stest", "stest-pw",
                                               {std::string("1=/") + APPLICATION}));
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    // The answer of the operation with the body's parameters, asked as the administrator.
    std::string ask(const std::string& operation, const std::string& parameters) {
        lum_test::AdminEnvelope envelope;
        envelope.body = "<kelo:" + operation + ">" + parameters + "</kelo:" + operation + ">";
        const VorData token = lum_test::credentialOf("Admin", adminPassword);
        envelope.token = std::string(token.data(), token.length());
        lum_test::AdminCall call(stack.adminPort(), lum_test::adminPost(envelope));
        return call.answer(60000);
    }

    // xmllint's verdict on the response element against the shipped schema: "" when it is valid.
    std::string schemaProblems(const std::string& element, const std::string& name) {
        const std::string file = stack.file(name + ".xml");
        testing_util::writeFile(file, element);
        testing_util::ChildProcess lint({XMLLINT, "--noout", "--schema", ADMIN_XSD, file}, {}, stack.path(),
                                        stack.file(name + ".lint"));
        const int status = lint.wait(60000);
        return status == 0 ? "" : "status " + std::to_string(status) + ": " + readFile(stack.file(name + ".lint"));
    }

    // Asks, checks the answer against the schema and gives the response
    // element; the whole answer stays in <name>.answer.
    std::string validAnswer(const std::string& operation, const std::string& parameters, const std::string& name) {
        const std::string answer = ask(operation, parameters);
        testing_util::writeFile(stack.file(name + ".answer"), answer);
        const std::string element = responseElement(answer, operation);
        EXPECT_NE("", element) << name << ": " << answer;
        if (!element.empty()) {
            EXPECT_EQ("", schemaProblems(element, name)) << name << ": " << element;
        }
        return element;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    std::string adminPassword;
    std::string profile;
};

// How many times the element opens in the text.
size_t countOf(const std::string& text, const std::string& element) {
    size_t count = 0;
    for (size_t at = text.find("<" + element + ">"); at != std::string::npos; at = text.find("<" + element + ">", at + 1))
        ++count;
    return count;
}

TEST_F(AdminSchemaStackTest, EveryAnswerOfLiveAndFinishedSessionsAndTasksMatchesTheShippedSchema) {
    startStack();
    ::mkdir(stack.file("client").c_str(), 0755);
    testing_util::ChildProcess client({SCHEMA_CLIENT, APPLICATION, "stest", "stest-pw", SESSION_TYPE},
                                      {{"KELO_HOME", stack.path()}, {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}},
                                      stack.file("client"), stack.file("client.out"));
    std::string said;
    testing_util::RegexMatch found;
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            said = readFile(stack.file("client.out"));
            return testing_util::regexSearch(said, found, testing_util::Regex("session (\\d+) (done|short)\n")) ||
                   said.find("error") != std::string::npos;
        },
        180000))
        << said;
    ASSERT_EQ("done", found[2].str()) << readFile(stack.file("client.out"));
    const std::string session = found[1].str();
    const std::string app = std::string("<appName>") + APPLICATION + "</appName>";
    const std::string ofSession = app + "<sessionId>" + session + "</sessionId>";

    // The answers while the session is live: the session manager's records.
    validAnswer("lumAuthenticate", "", "authenticate");
    validAnswer("lumViewApp", "<filter></filter><detail>false</detail>", "apps");
    const std::string detail = validAnswer("lumViewApp", app + "<detail>true</detail>", "app");
    EXPECT_EQ(1u, countOf(detail, "detail")) << detail;
    const std::string live = validAnswer("lumViewSession", ofSession + "<filter></filter><maxCap>0</maxCap>", "live-session");
    EXPECT_EQ(1u, countOf(live, "sessionId")) << live;
    EXPECT_NE(std::string::npos, live.find("<state>Open</state>")) << live;
    validAnswer("lumViewSession", app + "<sessionId>0</sessionId><filter>(state=&quot;open&quot;)</filter><maxCap>0</maxCap>",
                "open-sessions");
    const std::string liveTasks =
        validAnswer("lumViewTask", ofSession + "<taskId>0</taskId><filter></filter><maxCap>0</maxCap>", "live-tasks");
    EXPECT_EQ(2u, countOf(liveTasks, "taskId")) << liveTasks;
    validAnswer("lumQueryApp",
                "<appProfile>" + lum_test::base64(profile) + "</appProfile><xmlQuery>Profile/Consumer/@consumerId</xmlQuery>",
                "query");

    // The session ends; its records come from the history files.
    client.closeInput();
    EXPECT_EQ(0, client.wait(60000)) << readFile(stack.file("client.out"));
    std::string finished;
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            finished = responseElement(ask("lumViewSession", ofSession + "<filter></filter><maxCap>0</maxCap>"),
                                       "lumViewSession");
            return finished.find("<state>Open</state>") == std::string::npos &&
                   finished.find("<sessionId>" + session + "</sessionId>") != std::string::npos;
        },
        60000))
        << finished;
    const std::string closed =
        validAnswer("lumViewSession", ofSession + "<filter></filter><maxCap>0</maxCap>", "finished-session");
    EXPECT_EQ(1u, countOf(closed, "sessionId")) << closed;
    std::string finishedTasks;
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            finishedTasks = validAnswer("lumViewTask", ofSession + "<taskId>0</taskId><filter></filter><maxCap>0</maxCap>",
                                        "finished-tasks");
            return countOf(finishedTasks, "taskId") == 2;
        },
        60000))
        << finishedTasks;

    // A standard client's reading of them, every field filled; a finished
    // session has the history files' columns, which hold no fromHost and no
    // instanceHosts (a finished session holds no instance).
    const std::vector<std::string> zeep{ZEEP_PYTHON,
                                        ZEEP_READING,
                                        ADMIN_WSDL,
                                        "lumViewSession=" + stack.file("live-session.answer"),
                                        "lumViewTask=" + stack.file("live-tasks.answer"),
                                        "lumViewSession=" + stack.file("finished-session.answer") + "=fromHost,instanceHosts",
                                        "lumViewTask=" + stack.file("finished-tasks.answer")};
    testing_util::ChildProcess reading(zeep, {}, stack.path(), stack.file("zeep.out"));
    EXPECT_EQ(0, reading.wait(120000)) << readFile(stack.file("zeep.out"));
}

}  // namespace
