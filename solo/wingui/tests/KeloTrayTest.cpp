// kelotray as a real process in a fresh folder, driven through its window
// socket and read back from its state file, the message-box log and the
// recording stand-in of the agent library.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "platform/svcctl/svcctl.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::fileExists;
using testing_util::processRuns;
using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

// The panel's state, socket and lock files in the ui folder carry this title as their name, so it
// must match the program's exactly.
const char* const kTitle = "Voralis Solo Status (4.0.0)";
const char* const kService = "keloservice.4.0.0";
// The upper limit for each wait; a condition met earlier ends the wait at once.
constexpr int kWaitMs = 60000;

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

// Moves on by one character after each hit, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The panel runs as a separate process. Tests steer it with lines sent to its socket and with
// files the stub looks at, then read its state file, the message log and the stub's calls. As all
// of these lag behind, most checks have to wait.
class KeloTrayTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it while the fixture is being
    // constructed.
    TempDir root;
    const std::string ui = root.file("ui");
    const std::string home = root.file("home");
    const std::string stub = root.file("stub");
    const std::string sysconf = root.file("sysconf");
    const std::string local = hostName();
    // Set in the test process too, for the test that creates a service by calling the manager
    // directly.
    ScopedEnv sysconfEnv{"KELO_SYSCONF", sysconf.c_str()};
    std::unique_ptr<ChildProcess> panel;
    bool serviceRegistered = false;

    KeloTrayTest()
    {
        for (const std::string& folder : {ui, home, home + "/lib", stub, sysconf})
            mkdir(folder.c_str(), 0700);
        symlink(STUB_AGENT_PATH, (home + "/lib/liblocalagent.so").c_str());
        // The browser records its arguments and whether PATH was set.
        writeFile(root.file("browser"), "#!/bin/sh\necho \"$@ path=${PATH:+set}\" >> " + root.file("opened") + "\n");
        // The panel runs this script as its browser, so it needs the execute bit.
        chmod(root.file("browser").c_str(), 0755);
    }

    ~KeloTrayTest() override
    {
        // The panel goes first, then the service, and only after this body the folder that both
        // use.
        panel.reset();
        if (serviceRegistered) {
            run(SVCCTL_PATH, {"stop", kService});
            eventually([&] { return !fileExists(sysconf + "/run/" + std::string(kService) + ".sock"); }, 90000);
        }
    }

    // The variables for every program started here. KELO_HOME is empty, which the panel treats as
    // not set. With a tick of 100 ms, something done on every sixth tick comes about every 0.6
    // seconds.
    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> env{{"PLAT_UI_DIR", ui},          {"PLAT_UI_LOG", root.file("ui.log")},
                                               {"STUB_AGENT_DIR", stub},      {"PLAT_UI_TICK_MS", "100"},
                                               {"PLAT_BROWSER", root.file("browser")},
                                               {"KELO_HOME", ""},             {"KeloWorkDir", ""},
                                               {"KeloLogsDir", ""},           {"DISPLAY", ""}};
        // Entries of extra replace the ones above, so a test can give a single variable another
        // value.
        for (const auto& [name, value] : extra)
            env[name] = value;
        return env;
    }

    struct Result {
        int status;
        std::string output;
    };
    // For programs that end by themselves. The output goes to a file other than the panel's, so
    // this can be used while a panel is running.
    Result run(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& extra = {})
    {
        std::string out = root.file("out");
        unlink(out.c_str());
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, environment(extra), root.path(), out);
        int status = child.wait(120000);
        return {status, readFile(out)};
    }

    // Replaces the stub's whole host list; each line is a name, a comma and a system type, as in
    // "p1,Linux64".
    void hosts(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        writeFile(stub + "/hosts", text);
    }
    // The file's presence is the switch and its content does not matter. Tests turn flags on and
    // off while the panel runs, and the stub's later answers follow.
    void flag(const std::string& name, bool on)
    {
        if (on)
            writeFile(stub + "/" + name, "");
        else
            unlink((stub + "/" + name).c_str());
    }

    // Returns once the state file exists, the sign that the panel is up. If it never appears, the
    // panel's own output is shown with the failure.
    void launch(const std::vector<std::string>& args = {})
    {
        std::vector<std::string> argv{KELOTRAY_PATH, "-top", home};
        argv.insert(argv.end(), args.begin(), args.end());
        panel = std::make_unique<ChildProcess>(argv, environment(), root.path(), root.file("panel.out"));
        ASSERT_TRUE(eventually([&] { return fileExists(statePath()); }, kWaitMs)) << readFile(root.file("panel.out"));
    }

    std::string statePath() const { return ui + "/" + kTitle + ".state"; }
    // Reads the file anew at each call. A line is cut at its first equals sign, so
    // "menu.5=2009,0,text 74038" gives the key menu.5, and a value may itself contain that sign.
    // Lines without one are dropped.
    std::map<std::string, std::string> state()
    {
        std::map<std::string, std::string> items;
        std::istringstream in(readFile(statePath()));
        for (std::string line; std::getline(in, line);) {
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                items[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return items;
    }
    // A key that is not in the file reads as empty text.
    bool stateReaches(const std::string& key, const std::string& value)
    {
        return eventually([&] { return state()[key] == value; }, kWaitMs);
    }
    // Returns the row as "host|type|status|", followed by "selected" for a selected row, or empty
    // text if the host is not listed. The bar in the comparison keeps h3 from matching a host such
    // as h33.
    std::string rowOf(const std::string& host)
    {
        auto items = state();
        for (const auto& [key, value] : items)
            if (key.rfind("list.216.row.", 0) == 0 && value.rfind(host + "|", 0) == 0)
                return value;
        return "";
    }

    // Opens a connection for this call alone and writes all lines in one piece, so the panel
    // receives them together and in order.
    void send(const std::vector<std::string>& lines)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = ui + "/" + kTitle + ".sock";
        // At most one byte less than the field is copied, so the zero from the initializer ends
        // the path.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    // The menu is opened through the tray icon before the item is chosen.
    void menu(int id) { send({"tray 516", "menu " + std::to_string(id)}); }

    std::string calls() { return readFile(stub + "/calls"); }
    // Searches the whole log, so an older call also satisfies it. A test that needs a new one
    // removes the log first.
    bool called(const std::string& call)
    {
        return eventually([&] { return calls().find(call) != std::string::npos; }, kWaitMs);
    }
    std::string uiLog() { return readFile(root.file("ui.log")); }

    void exitPanel()
    {
        // Exit is gray while a worker runs.
        EXPECT_TRUE(stateReaches("menu.10", "2004,1,text 74033"));
        // Choosing a gray item does nothing, so the wait above must come first.
        menu(2004);
        // Exit may first have to stop an agent running inside the panel; two minutes are allowed
        // for it.
        EXPECT_EQ(panel->wait(kWaitMs + 60000), 0);
        EXPECT_FALSE(fileExists(statePath()));
        // Nothing of the panel is left for the next one to find.
        for (const char* ending : {".lock", ".sock"})
            EXPECT_FALSE(fileExists(ui + "/" + kTitle + ending)) << ending;
    }
};

TEST_F(KeloTrayTest, HelpInAnySpellingShowsTheUsageAndEnds)
{
    // No home is given in any form, so the usage must be shown before the panel looks for one.
    for (const char* option : {"-h", "/H", "?h", "--help"}) {
        Result r = run(KELOTRAY_PATH, {option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_NE(r.output.find("Voralis Solo Control Panel: Usage: kelotray -V -h"), std::string::npos) << option;
    }
}

TEST_F(KeloTrayTest, StartUpFailuresAndTheHomeOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const std::string a = root.file("a"), b = root.file("b");
    // Neither folder holds the library, so each start fails at loading it, and the path in the
    // message tells which home was chosen.
    mkdir(a.c_str(), 0700);
    // The cases show the order: with no home at all there is an error, KELO_HOME serves when it
    // stands alone, -top wins over it, and a -top without a folder falls back to it.
    const Case cases[] = {
        {{}, {}, "KELO_HOME environment variable not set."},
        {{}, {{"KELO_HOME", b}}, "Could not load " + b + "/lib/liblocalagent.so"},
        {{"-top", a}, {{"KELO_HOME", b}}, "Could not load " + a + "/lib/liblocalagent.so"},
        {{"-top"}, {{"KELO_HOME", b}}, "Could not load " + b + "/lib/liblocalagent.so"},
    };
    for (const Case& c : cases) {
        // Messages are added to this file, so what the last case wrote has to go.
        unlink(root.file("ui.log").c_str());
        Result r = run(KELOTRAY_PATH, c.args, c.env);
        // Mend: a panel that could not start used to end with 0.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(uiLog(), "Voralis Solo Control Panel: " + c.expected + "\n");
    }
    // The folders: KeloWorkDir given is kept (no "<home>/work"), KeloLogsDir not given is made.
    EXPECT_TRUE(fileExists(a + "/logs"));
    // KeloWorkDir is empty in these runs and counts as not given, so the work folder is made under
    // home.
    EXPECT_TRUE(fileExists(a + "/work"));
    mkdir(root.file("c").c_str(), 0700);
    // This start fails as well, for want of a library. Only the folders matter here, and they are
    // made before the library is loaded.
    run(KELOTRAY_PATH, {"-top", root.file("c")}, {{"KeloWorkDir", root.file("elsewhere")}});
    EXPECT_FALSE(fileExists(root.file("c") + "/work"));
    EXPECT_TRUE(fileExists(root.file("elsewhere")));
}

TEST_F(KeloTrayTest, SecondInstanceEndsAndLeavesTheFirst)
{
    launch();
    Result second = run(KELOTRAY_PATH, {"-top", home});
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.output.find("The Voralis Solo control panel is already started."), std::string::npos);
    EXPECT_TRUE(processRuns(panel->pid()));
    // The first panel still answers at its socket, so the second one did not take that over.
    send({"tray 515"});
    EXPECT_TRUE(stateReaches("window.visible", "1"));
    exitPanel();
}

TEST_F(KeloTrayTest, WithoutServiceOrAgentTheAgentIsAskedEverySixthTick)
{
    // While this flag is set the stub reports its hosts as stopped.
    flag("down", true);
    launch();
    // Three probes are needed below, on ticks 1, 7 and 13; 14 finished ticks are sure to include
    // the third.
    EXPECT_TRUE(eventually([&] { return count(calls(), "finiLogging(false)") >= 14; }, kWaitMs));
    // The panel ends before the log is read, so the log no longer grows.
    exitPanel();
    // Number the ticks by their finiLogging call; the probes fall on ticks 1, 7, 13, ...
    std::istringstream in(calls());
    int tick = 0;
    std::vector<int> probeTicks;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("finiLogging", 0) == 0)
            ++tick;
        else if (line.rfind("getStatus", 0) == 0)
            probeTicks.push_back(tick + 1);
    }
    ASSERT_GE(probeTicks.size(), 3u);
    for (size_t i = 0; i < probeTicks.size(); ++i)
        EXPECT_EQ(probeTicks[i], static_cast<int>(1 + 6 * i));
    // The argument is true only once something is found running, which never happens here.
    EXPECT_EQ(count(calls(), "finiLogging(true)"), 0u);
}

TEST_F(KeloTrayTest, ConsoleItemsFollowTheStateAndOpenTheBrowser)
{
    flag("down", true);
    launch();
    // In these tests icon 204 goes with nothing running, and 206 with a running agent or service.
    EXPECT_TRUE(stateReaches("tray.icon", "204"));
    // An item is written as its number, 1 or 0 for enabled or gray, and its text.
    EXPECT_EQ(state()["menu.5"], "2009,0,text 74038");
    menu(2009);  // gray: nothing runs
    flag("down", false);
    EXPECT_TRUE(stateReaches("tray.icon", "206"));  // the agent answers at the next probe
    EXPECT_EQ(state()["menu.0"], "2001,1,text 74028");
    EXPECT_EQ(state()["menu.5"], "2009,1,text 74038");
    EXPECT_TRUE(called("finiLogging(true)"));

    // The stub fills the 260-byte buffer to its end. The part up to the slash has 21 characters,
    // so 238 times x brings the address to 259, and a cut anywhere on the way to the browser would
    // show.
    const std::string address = "http://stubhost:8080/" + std::string(259 - 21, 'x');
    menu(2009);
    menu(2010);
    // Exactly two lines also means that the choice made while the item was gray opened nothing.
    EXPECT_TRUE(eventually([&] { return count(readFile(root.file("opened")), "\n") == 2; }, kWaitMs));
    // The two browsers run at once, so their lines come in either order.
    std::string opened = readFile(root.file("opened"));
    EXPECT_NE(opened.find(address + " path=set\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find(address + "/../kelogui/loginSoloAction.do path=set\n"), std::string::npos) << opened;
    // Without an address the panel shows a message, and the number of browser lines stays at two.
    flag("no_url", true);
    menu(2009);
    EXPECT_TRUE(eventually([&] { return uiLog().find(": text 74040") != std::string::npos; }, kWaitMs));
    EXPECT_EQ(count(readFile(root.file("opened")), "\n"), 2u);
    exitPanel();
}

TEST_F(KeloTrayTest, ToggleRunsTheAgentInProcessOnceAndStopsIt)
{
    hosts({local + ",Linux64"});
    flag("down", true);
    launch();
    menu(2001);
    // The last argument tells who started the agent: the panel passes a callback, the service
    // passes null. No service is installed here, so the panel runs it.
    EXPECT_TRUE(called("startKelo(0,\"local\",callback)"));
    EXPECT_TRUE(stateReaches("tray.icon", "206"));
    EXPECT_TRUE(eventually([&] { return rowOf(local) == local + "|Linux64|text 74014|"; }, kWaitMs));
    menu(2002);  // a host start of this host while the agent runs makes no second thread
    // Button 1 carries this text while no worker is running, so the count below is taken after the
    // host start has finished.
    EXPECT_TRUE(stateReaches("button.1", "1,text 74002"));
    EXPECT_EQ(count(calls(), "startKelo(0"), 1u);
    // The same item that started the agent now stops it, through a stopHost call for this host.
    menu(2001);
    EXPECT_TRUE(called("stopHost(\"" + local + "\")"));
    EXPECT_TRUE(called("startKelo returns"));
    EXPECT_TRUE(stateReaches("tray.icon", "204"));
    EXPECT_EQ(uiLog(), "");

    // Started at launch, then Exit stops the in-process agent and ends.
    exitPanel();
    // Without this, the startKelo line of the first half would satisfy the next check.
    unlink((stub + "/calls").c_str());
    launch({"-Start"});
    EXPECT_TRUE(called("startKelo(0,\"local\",callback)"));
    exitPanel();
    std::string after = calls();
    // The agent must have been asked to stop before startKelo came back. A missing stopHost line
    // fails too, because find then returns the largest possible position.
    EXPECT_LT(after.find("stopHost(\"" + local + "\")"), after.find("startKelo returns"));
}

TEST_F(KeloTrayTest, ToggleWithoutThisHostInTheListShowsTheMessage)
{
    // This host is listed, but with another system type, and that does not count as being in the
    // list.
    hosts({"elsewhere,Linux64", local + ",SOL64"});
    flag("down", true);
    launch();
    menu(2001);
    EXPECT_TRUE(eventually([&] { return uiLog().find(": text 74008\n") != std::string::npos; }, kWaitMs));
    EXPECT_EQ(count(calls(), "startKelo"), 0u);
    exitPanel();
}

TEST_F(KeloTrayTest, StartAndStopAllHosts)
{
    // One host for each outcome: this one starts in process, h2.invalid cannot be reached since
    // names under .invalid never resolve, h3 gets a refusal in its row, and h4 just stays stopped.
    hosts({local + ",Linux64", "h2.invalid,Linux64", "h3,ntx64", "h4,SOL64"});
    flag("down", true);
    launch();
    menu(2002);
    EXPECT_TRUE(eventually([&] { return uiLog().find(": text 74012, h2.invalid\n") != std::string::npos; }, kWaitMs))
        << uiLog();
    EXPECT_TRUE(called("startKelo(0,\"local\",callback)"));  // this host has no service: in process
    // The message line is written while the command runs, the state after it.
    EXPECT_TRUE(eventually([&] { return rowOf("h3") == "h3|ntx64|Can not start non-NTX64 host|"; }, kWaitMs));
    EXPECT_EQ(rowOf("h2.invalid"), "h2.invalid|Linux64|The RPC server is unavailable.|");
    EXPECT_EQ(rowOf("h4"), "h4|SOL64|text 74015|");
    // The column is widened to 8 for each character of the longest status: "The RPC server is
    // unavailable." has 30, which makes 240.
    EXPECT_EQ(state()["list.216.column.2"], "text 74026," + std::to_string(30 * 8));
    // Exit being enabled again shows that the worker has ended, so the poll that follows does not
    // run into it.
    EXPECT_TRUE(stateReaches("menu.10", "2004,1,text 74033"));

    // A poll narrows the status column back.
    send({"tray 515"});
    EXPECT_TRUE(stateReaches("list.216.column.2", "text 74026,96"));
    EXPECT_TRUE(stateReaches("menu.10", "2004,1,text 74033"));

    menu(2003);
    // Stop also goes to the hosts whose start has just failed.
    for (const char* host : {"h2.invalid", "h3", "h4"})
        EXPECT_TRUE(called(std::string("stopHost(\"") + host + "\")"));
    // The fresh status replaces the error text that the failed start left in the row.
    EXPECT_TRUE(eventually([&] { return rowOf("h3") == "h3|ntx64|text 74015|"; }, kWaitMs));
    EXPECT_EQ(rowOf("h2.invalid"), "h2.invalid|Linux64|text 74015|");
    exitPanel();
}

TEST_F(KeloTrayTest, PollAndSelectionMenu)
{
    hosts({"p1,Linux64", "p2,Linux64", "p3,SOL64"});
    // The stub's getStatus now blocks until the flag is removed, which keeps the poll at its first
    // host for as long as the test needs.
    flag("hold_status", true);
    launch();
    send({"tray 515"});
    // Showing the window starts a poll. Button 1 has this text while one runs and then cancels it;
    // with text 74002 it starts a new one.
    EXPECT_TRUE(stateReaches("button.1", "1,text 74001"));
    EXPECT_EQ(state()["cursor"], "appstarting");
    EXPECT_TRUE(called("getStatus(\"p1\")"));
    send({"tray 515", "tray 515"});  // hidden and shown again: no second poll
    // Cancel, then hide: once the window shows hidden, the cancel was taken.
    send({"button 1", "tray 515"});
    EXPECT_TRUE(stateReaches("window.visible", "0"));
    // Released only after the cancel was taken; otherwise the poll could go on to p2.
    flag("hold_status", false);
    EXPECT_TRUE(stateReaches("button.1", "1,text 74002"));
    EXPECT_EQ(state()["cursor"], "arrow");
    // The host number is left out of the searched text, so calls for p1, p2 and p3 would all
    // count. A full poll would give three.
    EXPECT_EQ(count(calls(), "getStatus(\"p"), 1u) << calls();  // stopped after the host being asked
    send({"tray 515"});  // shown again: a whole poll
    EXPECT_TRUE(eventually([&] { return rowOf("p3") == "p3|SOL64|text 74014|"; }, kWaitMs));
    EXPECT_TRUE(stateReaches("button.1", "1,text 74002"));

    // A new poll: p3 leaves the list, the others stay.
    hosts({"p1,Linux64", "p2,Linux64"});
    send({"button 1"});
    EXPECT_TRUE(stateReaches("list.216.rows", "2"));
    EXPECT_EQ(rowOf("p3"), "");
    EXPECT_EQ(rowOf("p2"), "p2|Linux64|text 74014|");
    EXPECT_TRUE(stateReaches("button.1", "1,text 74002"));

    // Running rows offer stop; a stopped row of this system's type offers start; none selected: nothing.
    struct Case {
        std::string select;
        std::string first;
    };
    // With nothing selected the menu has no first item; the missing key reads as empty text and
    // equals the expected value.
    const Case cases[] = {{"select p1", "2008,1,text 74035"}, {"select", ""}};
    for (const Case& c : cases) {
        send({c.select, "context"});
        EXPECT_TRUE(stateReaches("context.open", "1"));
        EXPECT_EQ(state()["context.0"], c.first) << c.select;
        // Closes the menu, so that the next wait for an open one cannot be met by this one.
        send({"choose none"});
        EXPECT_TRUE(stateReaches("context.open", "0"));
    }
    flag("down", true);
    send({"select p2", "context", "choose 2008"});  // stop the selected host only
    EXPECT_TRUE(called("stopHost(\"p2\")"));
    // The row is still marked as selected after its status changed, so the next context menu
    // applies to p2 again.
    EXPECT_TRUE(eventually([&] { return rowOf("p2") == "p2|Linux64|text 74015|selected"; }, kWaitMs));
    EXPECT_EQ(count(calls(), "stopHost(\"p1\")"), 0u);
    send({"context"});
    // p2 is now stopped and has this system's type, so the first item offered is start instead of
    // stop.
    EXPECT_TRUE(eventually([&] { return state()["context.0"] == "2007,1,text 74034"; }, kWaitMs));
    exitPanel();
}

TEST_F(KeloTrayTest, AStartingServiceCountsAsRunning)
{
    // A service program that never reports running stays START_PENDING until stopped.
    // bash, not sh: the control socket's number is whatever the supervisor's
    // lowest free one was, and Debian's sh refuses a number above 9.
    const std::string program = root.file("pending.sh");
    // The script blocks reading its control socket and never reports a state. The manager's word
    // to stop ends the read, and with it the script.
    writeFile(program, "#!/bin/bash\nread line <&\"$PLAT_SVC_FD\"\n");
    chmod(program.c_str(), 0755);
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr) << SvcGetLastError();
    // Created under the real service's name, which is the one the panel asks about.
    SC_HANDLE service = CreateService(manager, kService, "pending", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                      SERVICE_DEMAND_START, program.c_str(), "LocalSystem");
    ASSERT_NE(service, nullptr) << SvcGetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    // From here on the destructor has to stop the script.
    serviceRegistered = true;
    ASSERT_EQ(run(SVCCTL_PATH, {"start", kService}).status, 0);
    ASSERT_EQ(run(SVCCTL_PATH, {"query", kService}).output, std::string(kService) + " START_PENDING\n");

    // The agent itself reports stopped, so the running icon can come only from the pending
    // service.
    flag("down", true);
    launch();
    EXPECT_TRUE(stateReaches("tray.icon", "206"));
    EXPECT_EQ(state()["menu.0"], "2001,1,text 74028");
    EXPECT_TRUE(called("finiLogging(true)"));
    EXPECT_EQ(count(calls(), "getStatus"), 0u);  // the agent is not asked while the service runs
    exitPanel();
}

TEST_F(KeloTrayTest, StackUnderTheServiceShowsRunningAndOutlivesThePanel)
{
    hosts({local + ",Linux64"});
    flag("down", true);
    Result r = run(KELOSERVICE_PATH, {"-registersilent", "-top", home});
    ASSERT_EQ(r.status, 0) << r.output;
    serviceRegistered = true;
    launch();
    // Being installed is not enough: a stopped service still shows the icon for nothing running.
    EXPECT_TRUE(stateReaches("tray.icon", "204"));
    menu(2001);  // an installed stopped service is started through the manager
    EXPECT_TRUE(stateReaches("tray.icon", "206")) << uiLog() << readFile(root.file("panel.out"));
    EXPECT_TRUE(called("startKelo(0,\"local\",null)"));  // by the service, not the panel
    EXPECT_EQ(count(calls(), "startKelo(0,\"local\",callback)"), 0u);
    exitPanel();
    // Ending the panel must not stop an agent it does not run itself, unlike one it started in
    // process.
    EXPECT_EQ(run(SVCCTL_PATH, {"query", kService}).output, std::string(kService) + " RUNNING\n");
    flag("down", false);
    run(SVCCTL_PATH, {"stop", kService});
    // Waits for the service to end here, inside the test, where a stop that hangs is reported as a
    // failure; the destructor's wait ignores its result.
    EXPECT_TRUE(eventually(
        [&] { return run(SVCCTL_PATH, {"query", kService}).output == std::string(kService) + " STOPPED\n"; }, 120000));
}

}  // namespace
