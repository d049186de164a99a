// Capacity as the console shows it, on the run command's layout with one
// session-manager slot: the instances of a run counted on the Hosts page,
// the applications page and the sessions page as they run, an application
// waiting for the slot shown as waiting and refused with the slot named,
// and its run once the slot is free. The session manager keeps a finished
// session's instances idle for a while (ORK_IDLE_LINGER), so that the
// Hosts page's idle instances can be seen.
#include "CLI_R/common/tests/ToolRun.h"
#include "CLI_R/keloconsole/tests/ConsoleBrowser.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/StackTestHelpers.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <dirent.h>
#include <unistd.h>

namespace {

using testing_util::ChildProcess;
using testing_util::LocalStack;
using testing_util::readFile;

const char USER[] = "vtest";
const char PASSWORD[] = "vtest-pw";
const int TASKS = 3;
const int IDLE_LINGER_MS = 60000;

// Every log file of the stack, one after the other.
std::string logs(const LocalStack& stack) {
    std::string all;
    DIR* folder = ::opendir(stack.file("logs").c_str());
    if (!folder) return all;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') all += readFile(stack.file("logs/") + entry->d_name);
    ::closedir(folder);
    return all;
}

// The stack's running processes of the program in its bin folder.
size_t processesOf(const LocalStack& stack, const std::string& program) {
    size_t found = 0;
    for (pid_t pid : stack.processesInFolder()) {
        const std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (line.substr(0, line.find('\0')) == stack.file("bin/" + program)) ++found;
    }
    return found;
}

// The profile's ORK element with a start-up limit, so that a wait for a slot ends soon.
void shortenStartUp(const std::string& profile, int seconds) {
    std::string text = readFile(profile);
    const std::string ork = "<ORK resourceGroupName=\"ManagementHosts\"";
    const size_t at = text.find(ork);
    ASSERT_NE(std::string::npos, at) << text;
    text.insert(at + ork.size(), " startUpTimeout=\"" + std::to_string(seconds) + "\"");
    testing_util::writeFile(profile, text);
}

// The numbers of the text's first match of the pattern's groups, or none.
std::vector<int> numbers(const std::string& text, const std::string& pattern) {
    testing_util::RegexMatch found;
    std::vector<int> values;
    if (!testing_util::regexSearch(text, found, testing_util::Regex(pattern))) return values;
    for (size_t i = 1; i < found.size(); ++i) values.push_back(std::stoi(found[i].str()));
    return values;
}

const std::string NUMBER = "<td class=\"number\">([0-9]+)</td>";

class Console {
public:
    explicit Console(int port) : client_("http://127.0.0.1:" + std::to_string(port)) { client_.set_read_timeout(60, 0); }

    bool logOn(const std::string& password) {
        httplib::Result answer =
            client_.Post("/corvane/login", httplib::Params{{"user", "Admin"}, {"password", password}});
        if (!answer || answer->status != 303) return false;
        const std::string cookie = answer->get_header_value("Set-Cookie");
        cookie_ = cookie.substr(0, cookie.find(';'));
        return true;
    }

    std::string page(const std::string& path) {
        httplib::Result answer = client_.Get(path.c_str(), httplib::Headers{{"Cookie", cookie_}});
        return answer && answer->status == 200 ? answer->body : "";
    }

private:
    httplib::Client client_;
    std::string cookie_;
};

TEST(ConsoleCapacityTest, CountsTheRunningInstancesAndShowsAnApplicationWaitingForTheSlot) {
    LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    const std::string layout = readFile(stack.file("layout.out"));
    const std::string mark = "keloguard: password: ";
    ASSERT_NE(std::string::npos, layout.find(mark)) << layout;
    const size_t start = layout.find(mark) + mark.size();
    const std::string password = layout.substr(start, layout.find('\n', start) - start);
    // One session-manager slot: the execution application takes it, the
    // diagnostic one is the one too many.
    std::string conf = readFile(stack.conf());
    const size_t slots = conf.find(":localhost:4:");
    ASSERT_NE(std::string::npos, slots) << conf;
    conf.replace(slots, 13, ":localhost:1:");
    const int consolePort = testing_util::freeLoopbackPort();
    conf += "WEBGUI:" + std::to_string(consolePort) + ":localhost:startguiservice\n";
    testing_util::writeFile(stack.conf(), conf);
    shortenStartUp(stack.file("profiles/enabled/vorping4.0.xml"), 20);
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), USER, PASSWORD, {"1=/vorexec4.0"}));
    testing_util::AgentStopAtEnd stop{stack};
    // The agent hands it to the director, the director to the session manager.
    testing_util::ScopedEnv idleLinger("ORK_IDLE_LINGER", std::to_string(IDLE_LINGER_MS).c_str());
    ASSERT_TRUE(stack.startAgent()) << stack.agentOutput();

    const auto vorexec = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"-u", USER, "-x", PASSWORD});
        return cli_test::runTool(stack.file("bin/vorexec"), args, {{"KELO_HOME", stack.path()}}, "", stack.path(),
                                 120000);
    };
    cli_test::ToolResult r = vorexec({"create"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    testing_util::RegexMatch created;
    ASSERT_TRUE(testing_util::regexSearch(r.out, created, testing_util::Regex("^Session ID: (\\S+)\n"))) << r.out;
    const std::string session = created[1].str();
    // Each task runs until the test lets it end.
    const std::string release = stack.file("tmp/release");
    for (int i = 0; i < TASKS; ++i) {
        r = vorexec({"send", "-s", session, "sh -c 'until [ -e " + release + " ]; do sleep 0.1; done'"});
        ASSERT_EQ(0, r.status) << r.out << r.err;
    }

    Console console(consolePort);
    ASSERT_TRUE(testing_util::eventually([&] { return console.logOn(password); }, 60000)) << stack.agentOutput();
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The host's row: session-manager slots given, in use, free; instance-manager
    // slots the same; the service instances held there, busy and idle.
    const std::string hostRow = std::string("<tr><td>") + host + "</td><td>ok</td><td>[^<]*</td>" + NUMBER + NUMBER +
                                NUMBER + NUMBER + NUMBER + NUMBER + NUMBER + NUMBER + "</tr>";
    const std::string vorexecRow = ">vorexec4\\.0</a></td><td>enabled</td><td>[^<]+</td>" + NUMBER;
    std::string hosts, applications;
    // The counts shown while the tasks run are the service processes running them.
    const bool counted = testing_util::eventually(
        [&] {
            hosts = console.page("/corvane/hosts");
            applications = console.page("/corvane/applications");
            return numbers(hosts, hostRow) == std::vector<int>{1, 1, 0, 8, TASKS, 8 - TASKS, TASKS, 0} &&
                   numbers(applications, vorexecRow) == std::vector<int>{TASKS} &&
                   processesOf(stack, "vorexecservice") == static_cast<size_t>(TASKS);
        },
        120000);
    ASSERT_TRUE(counted) << processesOf(stack, "vorexecservice") << " services\n" << hosts << applications;
    const std::string sessions = console.page("/corvane/application?name=vorexec4.0");
    EXPECT_NE(std::string::npos, sessions.find("<title>0 done, 0 failed, " + std::to_string(TASKS) +
                                               " running, 0 pending</title>"))
        << sessions;

    // The browser sees the progress bar (its picture kept in the build folder).
    testing_util::TempDir folder;
    console_test::HeadlessBrowser browser(folder.path());
    const std::string base = "http://127.0.0.1:" + std::to_string(consolePort) + "/corvane";
    const bool browsing = browser.unavailable().empty();
    if (browsing) {
        browser.logOnAndDump(base, "Admin", password);
        const std::string dom = browser.dump(base + "/application?name=vorexec4.0",
                                             std::string(KELO_BUILD_DIR) + "/console-sessions.png");
        EXPECT_NE(std::string::npos, dom.find("<svg class=\"progress\"")) << dom;
        EXPECT_NE(std::string::npos, dom.find("class=\"running\"")) << dom;
    }

    // The diagnostic client finds the slot held: the console shows it
    // waiting, and its refusal names the slot and its holder.
    ChildProcess vorping({stack.file("bin/vorping")}, {{"KELO_HOME", stack.path()}}, stack.file("work"),
                         stack.file("refused.out"));
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            applications = console.page("/corvane/applications");
            return applications.find(">vorping4.0</a></td><td>enabled</td><td class=\"waiting\">waiting for a "
                                     "session-manager slot</td>") != std::string::npos;
        },
        60000))
        << applications;
    EXPECT_NE(0, vorping.wait(120000));
    // Its holder runs a session, so it is not named idle.
    EXPECT_NE(std::string::npos,
              readFile(stack.file("refused.out"))
                  .find("It waited for a session-manager slot: all 1 that the director's session managers can have "
                        "are held, by the session managers of vorexec4.0. A slot comes free"))
        << readFile(stack.file("refused.out"));

    // The tasks end; the chart shows the tasks done per second between the
    // look just before and the looks after.
    console.page("/corvane/applications");
    testing_util::writeFile(release, "");
    r = vorexec({"fetch", "-s", session, "-n", std::to_string(TASKS)});
    EXPECT_EQ(0, r.status) << r.out << r.err;
    const testing_util::Regex peak(">vorexec4\\.0</a>.*?over the last [^<]*, at most ([0-9.]+)</title>");
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            applications = console.page("/corvane/applications");
            testing_util::RegexMatch found;
            return testing_util::regexSearch(applications, found, peak) && std::stod(found[1].str()) > 0;
        },
        60000))
        << applications;
    if (browsing) {
        const std::string dom =
            browser.dump(base + "/applications", std::string(KELO_BUILD_DIR) + "/console-applications-chart.png");
        EXPECT_NE(std::string::npos, dom.find("<polyline class=\"rate\"")) << dom;
    }
    // Done, the instances stay with the open session for their idle linger:
    // in use, idle.
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            hosts = console.page("/corvane/hosts");
            return numbers(hosts, hostRow) == std::vector<int>{1, 1, 0, 8, TASKS, 8 - TASKS, 0, TASKS};
        },
        IDLE_LINGER_MS / 2))
        << hosts;
    r = vorexec({"close", "-s", session});
    EXPECT_EQ(0, r.status) << r.out << r.err;

    // Disabled, the execution application lets the slot go, and the diagnostic client runs.
    r = cli_test::runTool(stack.file("bin/kelocontrol"), {"app", "disable", "vorexec4.0", "-f", "-u", "Admin", "-x",
                                                          password},
                          {{"KELO_HOME", stack.path()}}, "", stack.path(), 120000);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    const std::string letGo =
        "for consumer: /vorexec4.0 changing state from <Resource Not Requested> to <Consumer Not Registered>";
    ASSERT_TRUE(testing_util::eventually([&] { return logs(stack).find(letGo) != std::string::npos; }, 360000));
    ChildProcess granted({stack.file("bin/vorping")}, {{"KELO_HOME", stack.path()}}, stack.file("work"),
                         stack.file("granted.out"));
    EXPECT_EQ(0, granted.wait(120000)) << readFile(stack.file("granted.out"));
    // Its session manager lingers in the slot; the disabled application is
    // listed with the others.
    hosts = console.page("/corvane/hosts");
    const std::vector<int> after = numbers(hosts, hostRow);
    EXPECT_EQ((std::vector<int>{1, 1, 0, 8, 0, 8, 0, 0}), after) << hosts;
    EXPECT_EQ(std::string::npos, hosts.find("class=\"error\"")) << hosts;
    applications = console.page("/corvane/applications");
    EXPECT_NE(std::string::npos, applications.find(">vorexec4.0</a></td><td>disabled</td>")) << applications;
    EXPECT_EQ(std::string::npos, applications.find("class=\"error\"")) << applications;
}

}  // namespace
