// keloservice with the real stand-in service manager and the recording stub
// of the agent library, under a fresh KELO_SYSCONF and home.
#include "solo/wingui/service/ServiceLog.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "platform/winreg/winreg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

// The key below HKEY_CLASSES_ROOT that holds the home folder (ServiceParameters), LocalService and
// NormalShutdown.
const char* const kGuidKey = "AppID\\{FE65A2A7-5766-4343-B54C-06E66A20B1EA}";
// Also the stem of the log file's name and of the socket's name under the run folder.
const char* const kService = "keloservice.4.0.0";

struct Result {
    int status;
    std::string output;
};

std::string readValue(const char* keyPath, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyPath, &key) != ERROR_SUCCESS)
        return "<no key>";
    // Filled with zeros, so a shorter text ends properly even if it was stored without its
    // terminating zero.
    char buffer[512] = {};
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<uint32_t*>(buffer));
    return buffer;
}

// A null text selects the number; otherwise the text is written and the number ignored. The key is
// created when missing, so a test can set values without registering the service.
void writeValue(const char* keyPath, const char* name, const std::string* text, uint32_t number = 0)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, keyPath, &key, nullptr), ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the 1 added to the length.
    if (text)
        RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text->c_str()),
                      static_cast<uint32_t>(text->size() + 1));
    else
        RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&number), sizeof(number));
    RegCloseKey(key);
}

// The variables are set in the test process itself, so the programs it starts and the registry
// calls it makes directly work on the same records. A test that leaves a service installed must
// set registered.
class KeloServiceTest : public ::testing::Test {
protected:
    TempDir sysconf;
    TempDir home;
    TempDir stub;
    TempDir scratch;
    ScopedEnv sysconfEnv{"KELO_SYSCONF", sysconf.path().c_str()};
    ScopedEnv stubEnv{"STUB_AGENT_DIR", stub.path().c_str()};
    ScopedEnv homeEnv{"KELO_HOME", nullptr};
    ScopedEnv uiEnv{"PLAT_UI_LOG", nullptr};
    bool registered = false;

    KeloServiceTest()
    {
        mkdir(home.file("lib").c_str(), 0755);
        mkdir(home.file("logs").c_str(), 0755);
        symlink(STUB_AGENT_PATH, home.file("lib/liblocalagent.so").c_str());
    }

    ~KeloServiceTest() override
    {
        // The folders are destroyed after this body, so a service still running has to end first.
        // Its socket disappearing is the sign that it has.
        if (registered) {
            svcctl({"stop", kService});
            eventually([&] { return !fileExists(sysconf.path() + "/run/" + kService + ".sock"); }, 90000);
        }
    }

    // Runs a program to its end in the scratch folder and returns its exit status and output. All
    // runs share one output file, so they must not overlap.
    Result run(const std::string& program, const std::vector<std::string>& args)
    {
        std::string out = scratch.file("out");
        // Removed first, so that a program which prints nothing is not credited with the text of
        // the run before.
        unlink(out.c_str());
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, {}, scratch.path(), out);
        int status = child.wait(120000);
        return {status, readFile(out)};
    }
    Result keloservice(const std::vector<std::string>& args) { return run(KELOSERVICE_PATH, args); }
    Result svcctl(const std::vector<std::string>& args) { return run(SVCCTL_PATH, args); }

    // The flag is set only after success, since a failed ASSERT returns from here at once. It does
    // not end the calling test, which goes on to its next line.
    void registerService()
    {
        Result r = keloservice({"-registersilent", "-top", home.path()});
        ASSERT_EQ(r.status, 0) << r.output;
        registered = true;
    }
    // Starts svcctl anew for each look and compares its whole output, such as "keloservice.4.0.0
    // RUNNING" and a line end, until it matches or 60 seconds have passed.
    bool reaches(const std::string& state)
    {
        return eventually([&] { return svcctl({"query", kService}).output == std::string(kService) + " " + state + "\n"; },
                          60000);
    }
    std::string calls() { return readFile(stub.file("calls")); }
    // The service puts the host name in lower case into its log's name: on a host called Alpha the
    // file is logs/keloservice.4.0.0.alpha.log under home.
    std::string logPath()
    {
        char host[256] = {};
        // One byte less than the buffer is offered, so the last zero stays and ends a name that
        // was cut.
        gethostname(host, sizeof(host) - 1);
        std::string lower = host;
        // The cast matters for bytes above 127: tolower takes the value of an unsigned char, and a
        // plain char may be negative.
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return home.path() + "/logs/keloservice.4.0.0." + lower + ".log";
    }
    std::string logText() { return readFile(logPath()); }
};

TEST_F(KeloServiceTest, UsageAndBannerOptions)
{
    // Only the start of the output is compared, because what follows "built " differs from build
    // to build. The last case also shows that a word before the option does no harm.
    struct Case {
        std::vector<std::string> args;
        std::string outputStart;
    } cases[] = {
        {{"/h"}, "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n"},
        {{"?"}, "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n"},
        {{"-H"}, "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n"},
        {{"--help"}, "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n"},
        {{"ignored", "-V"}, "Voralis Solo Service: Voralis Solo 4.0.0, built "},
    };
    for (const Case& c : cases) {
        Result r = keloservice(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_EQ(r.output.substr(0, c.outputStart.size()), c.outputStart) << c.args.back();
    }
    // Messages for the user also go to PLAT_UI_LOG when it is set.
    ScopedEnv uiLog("PLAT_UI_LOG", scratch.file("ui.log").c_str());
    // Run twice to show that the log is appended to and not overwritten.
    keloservice({"-h"});
    keloservice({"-h"});
    EXPECT_EQ(readFile(scratch.file("ui.log")),
              "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n"
              "Voralis Solo Service: Usage: keloservice -V -h -register -unregister\n");
}

TEST_F(KeloServiceTest, RegisterSilentlyThenUnregister)
{
    // The blank in the path must survive the command line and the registry. The test never creates
    // this folder, and registering succeeds all the same.
    std::string spaced = scratch.file("a b");
    Result r = keloservice({"-registersilent", "-top", spaced});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");  // nothing shown
    registered = true;
    EXPECT_EQ(readValue(kGuidKey, "ServiceParameters"), spaced);
    EXPECT_EQ(readValue(kGuidKey, "LocalService"), "KELO");
    EXPECT_EQ(readValue(kGuidKey, ""), "KELO");
    EXPECT_EQ(readValue("AppID\\keloservice", "AppID"), "{FE65A2A7-5766-4343-B54C-06E66A20B1EA}");
    // This pins the complete service record. The restart delays are in milliseconds, so the
    // service is restarted after 5 seconds, then 1 minute, then 5 minutes, and after that left
    // alone.
    EXPECT_EQ(svcctl({"config", kService}).output,
              std::string("keloservice.4.0.0\nDisplayName: Voralis Solo 4.0.0\nImagePath: ") + KELOSERVICE_PATH +
                  "\nStart: 2 AUTO_START\nType: 0x10\nObjectName: LocalSystem\nDescription: Voralis Solo Service\n"
                  "FailureResetPeriod: 5\nFailureAction: RESTART 5000\nFailureAction: RESTART 60000\n"
                  "FailureAction: RESTART 300000\nFailureAction: NONE 0\n");

    // Registering again replaces the record.
    EXPECT_EQ(keloservice({"-registersilent", "-top", home.path()}).status, 0);
    EXPECT_EQ(readValue(kGuidKey, "ServiceParameters"), home.path());

    r = keloservice({"-unregister"});
    EXPECT_EQ(r.status, 0) << r.output;
    // Status 1 is what query ends with when there is no such service.
    EXPECT_EQ(svcctl({"query", kService}).status, 1);
    EXPECT_EQ(readValue(kGuidKey, "LocalService"), "<no key>");
    EXPECT_EQ(readValue("AppID\\keloservice", "AppID"), "<no key>");
    // Unregister deletes the two keys beneath AppID but not AppID itself, which on Windows holds
    // the entries of other programs too.
    HKEY appId = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "AppID", &appId), ERROR_SUCCESS);  // stays
    RegCloseKey(appId);
    // Nothing is left to stop, so the destructor skips its wait.
    registered = false;
}

// Mend: without write access to the service records, register used to report
// success while no service existed.
TEST_F(KeloServiceTest, RegisterWithoutAccessToTheRecordsFails)
{
    // Made in advance without write permission, so the program can create nothing in it. Mode bits
    // do not hold back root, so the test depends on running as an ordinary user.
    mkdir((sysconf.path() + "/registry").c_str(), 0555);
    Result r = keloservice({"-registersilent", "-top", home.path()});
    // Write access comes back before the query below, whose status 1 then means that no service
    // exists.
    chmod((sysconf.path() + "/registry").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    // A silent run shows nothing, so the log is the only place where the two failures can be read.
    std::string log = logText();
    EXPECT_NE(log.find(" Couldn't open service manager, Access is denied.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Voralis Solo service register failed, Access is denied.\n"), std::string::npos) << log;
    EXPECT_EQ(svcctl({"query", kService}).status, 1);

    // Not silent: the failures are shown, the uninstall's that register runs
    // first, then the install's.
    chmod((sysconf.path() + "/registry").c_str(), 0555);
    r = keloservice({"-register", "-top", home.path()});
    chmod((sysconf.path() + "/registry").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "keloservice.4.0.0: Couldn't open service manager, Access is denied.\n"
              "keloservice.4.0.0: Couldn't open service manager, Access is denied.\n"
              "Voralis Solo Service: Voralis Solo service register failed, Access is denied.\n");
}

TEST_F(KeloServiceTest, StartOutsideTheManagerDependsOnLocalService)
{
    // Without the AppID keys the program ends with the registry's error.
    {
        // With no registry keys the home folder can come only from here, and the log is found
        // through it. The variable ends with this block, so the runs after it depend on
        // ServiceParameters.
        ScopedEnv keloHome("KELO_HOME", home.path().c_str());
        Result unregistered = keloservice({"-Z"});
        // 2 is the registry's "not found" error, passed on as the exit status and named again in
        // the message.
        EXPECT_EQ(unregistered.status, 2);
        // An unknown word is ignored; the start's failure is named in one line.
        EXPECT_EQ(unregistered.output,
                  "Voralis Solo Service: the service could not start, System error: 2; its log is " + logPath() + "\n");
        EXPECT_NE(logText().find(" Could not open AppID in registry\n"), std::string::npos) << logText();
        HKEY appId = nullptr;
        // With AppID present but empty, the start gets one key further and fails at the GUID key,
        // which the next log line shows.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "AppID", &appId, nullptr), ERROR_SUCCESS);
        RegCloseKey(appId);
        EXPECT_EQ(keloservice({}).status, 2);
        EXPECT_NE(logText().find(" Could not open {FE65A2A7-5766-4343-B54C-06E66A20B1EA} in registry\n"),
                  std::string::npos);
    }

    // No LocalService: the manager is never reached.
    std::string shortHome = "abc";
    // "abc" is a relative path and run uses scratch as the working folder, so home becomes
    // scratch/abc. That is why the check further down looks for abc/work there.
    writeValue(kGuidKey, "ServiceParameters", &shortHome);
    Result r = keloservice({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Voralis Solo service didn't start due to missing HKCR/AppID key.\n");
    // No run folder and no recorded call: the program ended before it came to the manager or the
    // agent library.
    EXPECT_FALSE(fileExists(sysconf.path() + "/run"));
    EXPECT_EQ(calls(), "");

    // A three-character ServiceParameters still lets LocalService be read;
    // not started by the manager, the program goes on to its end.
    std::string kelo = "KELO";
    writeValue(kGuidKey, "LocalService", &kelo);
    r = keloservice({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(fileExists(scratch.file("abc/work")));
    // The mark of a normal end is written even by a run that never served.
    EXPECT_EQ(readValue(kGuidKey, "NormalShutdown"), "1");
}

TEST_F(KeloServiceTest, StartAndStopThroughTheManager)
{
    registerService();
    ASSERT_EQ(svcctl({"start", kService}).status, 0);
    EXPECT_TRUE(reaches("RUNNING"));
    // RUNNING can be reported before the agent thread has reached the library, so the call is
    // waited for.
    EXPECT_TRUE(eventually([&] { return calls() == "startKelo(0,\"local\",null)\n"; }));
    // 0 stands for the whole time the service runs and becomes 1 at its end. A run that breaks off
    // leaves the 0 behind, and the next start acts on it.
    EXPECT_EQ(readValue(kGuidKey, "NormalShutdown"), "0");
    EXPECT_TRUE(fileExists(home.file("work")));

    ASSERT_EQ(svcctl({"stop", kService}).status, 0);
    EXPECT_TRUE(reaches("STOPPED"));
    // Read once, without waiting: the shutdown request and the return of the blocked startKelo(0)
    // must both be in the log by the time STOPPED is reported.
    EXPECT_EQ(calls(), "startKelo(0,\"local\",null)\nstartKelo(1,\"local\",null)\nstartKelo returns\n");
    // The value may be written after STOPPED is reported, so this one is waited for.
    EXPECT_TRUE(eventually([&] { return readValue(kGuidKey, "NormalShutdown") == "1"; }));
}

TEST_F(KeloServiceTest, UncleanPreviousEndRunsTheStopSequenceFirst)
{
    // Fakes of the three stop programs record how they were run.
    std::string record = scratch.file("stopped");
    for (const char* program : {"gui/1.2/tomcat/bin/stopguiservice.sh", "bin/keloclose", "bin/kelodeploy"}) {
        std::string path = home.file(program);
        // Creates each parent folder in turn, beginning just past home: gui, gui/1.2,
        // gui/1.2/tomcat, gui/1.2/tomcat/bin. For the third program bin exists already, and the
        // failing mkdir is ignored.
        for (size_t pos = home.path().size() + 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
            mkdir(path.substr(0, pos).c_str(), 0755);
        // Each fake adds one line with its bare name, a blank and its arguments. Without arguments
        // the blank remains, as in "stopguiservice.sh " below.
        writeFile(path, "#!/bin/sh\necho \"${0##*/} $*\" >> '" + record + "'\n");
        chmod(path.c_str(), 0755);
    }
    // The GUI and BAX answers are true, while lum_local is left out. So keloclose, though present,
    // must not appear among the programs that ran.
    writeFile(stub.file("gui_local"), "");
    writeFile(stub.file("bax_local"), "");
    registerService();

    struct Case {
        const char* normalShutdown;  // null: the value is missing
        std::string ran;
    } cases[] = {
        {nullptr, ""},
        {"1", ""},
        {"0", "stopguiservice.sh \nkelodeploy shutdown\n"},
    };
    for (const Case& c : cases) {
        // Both records start anew for each case, because the checks compare them whole.
        unlink(record.c_str());
        unlink(stub.file("calls").c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kGuidKey, &key), ERROR_SUCCESS);
        // The run before left a 1 here. Deleting it gives the first case its missing value and the
        // others a fresh start.
        RegDeleteValue(key, "NormalShutdown");
        RegCloseKey(key);
        if (c.normalShutdown)
            writeValue(kGuidKey, "NormalShutdown", nullptr, static_cast<uint32_t>(std::stoi(c.normalShutdown)));
        ASSERT_EQ(svcctl({"start", kService}).status, 0);
        EXPECT_TRUE(reaches("RUNNING"));
        // Read once, right after RUNNING: the stop programs must have finished before the service
        // reports that state.
        EXPECT_EQ(readFile(record), c.ran) << (c.normalShutdown ? c.normalShutdown : "missing");
        // The library is asked what is local only after an unclean end, and before the agent
        // starts.
        std::string expectedCalls = c.ran.empty() ? "" : "isGUILocal\nisLUMBAXLocal\n";
        EXPECT_TRUE(eventually([&] { return calls() == expectedCalls + "startKelo(0,\"local\",null)\n"; })) << calls();
        ASSERT_EQ(svcctl({"stop", kService}).status, 0);
        // The program writes NormalShutdown as it ends: let it end before
        // the next case sets the value.
        EXPECT_TRUE(eventually([&] { return !fileExists(sysconf.path() + "/run/" + kService + ".sock"); }, 60000));
    }
}

TEST_F(KeloServiceTest, ServiceStopsItselfWhenTheAgentEndsOrIsMissing)
{
    registerService();
    ASSERT_EQ(svcctl({"start", kService}).status, 0);
    EXPECT_TRUE(eventually([&] { return calls() == "startKelo(0,\"local\",null)\n"; }));
    // This file makes the stub's blocked startKelo(0) return by itself, as if the agent had ended.
    writeFile(stub.file("return"), "");
    EXPECT_TRUE(reaches("STOPPED"));
    EXPECT_EQ(calls(), "startKelo(0,\"local\",null)\nstartKelo returns\n");  // no shutdown request
    EXPECT_TRUE(eventually([&] { return readValue(kGuidKey, "NormalShutdown") == "1"; }));

    // Without the library the service starts and stops again, and is not
    // restarted as a failure.
    unlink(home.file("lib/liblocalagent.so").c_str());
    unlink(stub.file("calls").c_str());
    ASSERT_EQ(svcctl({"start", kService}).status, 0);
    // STOPPED was also the state before this start, so it alone would not show that the new run is
    // over. The socket disappearing does.
    EXPECT_TRUE(eventually([&] { return !fileExists(sysconf.path() + "/run/" + kService + ".sock"); }, 60000));
    EXPECT_EQ(svcctl({"query", kService}).output, std::string(kService) + " STOPPED\n");
    EXPECT_TRUE(eventually([&] { return readValue(kGuidKey, "NormalShutdown") == "1"; }));
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(logText(), "");
}

TEST(ServiceLogTest, MessagesAreCutAndEndWithOneLineEnd)
{
    TempDir home;
    mkdir(home.file("logs").c_str(), 0755);
    keloservice::ServiceLog log;
    log.setHome(home.path());
    log.setServiceMode(true);
    log.logMessage("%s", std::string(300, 'a').c_str());
    log.logMessage("two ends\n\n");
    log.logMessage("one end\n");
    log.logMessage("%d", 7);
    std::string text = readFile(log.path());
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts the text at each line end. For "a\nb\n" it yields a and b and leaves start at 4, the
    // size of the text, so the check after the loop fails if the last line has no end.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size());
    // Four messages give four lines, so the double line end of the second one added no empty line.
    ASSERT_EQ(lines.size(), 4u);
    // "dd/mm/yyyy hh:mm:ss " before each message.
    for (const std::string& line : lines) {
        // Date 10, blank 1, time 8, blank 1: the message begins at index 20. The ASSERT protects
        // the fixed indexes below and calls for at least one character of message.
        ASSERT_GT(line.size(), 20u);
        EXPECT_EQ(line[2], '/');
        EXPECT_EQ(line[5], '/');
        EXPECT_EQ(line[10], ' ');
        EXPECT_EQ(line[19], ' ');
    }
    // Of the 300 characters 255 are kept, and the line end comes on top of them.
    EXPECT_EQ(lines[0].substr(20), std::string(255, 'a'));
    EXPECT_EQ(lines[1].substr(20), "two ends");
    EXPECT_EQ(lines[2].substr(20), "one end");
    EXPECT_EQ(lines[3].substr(20), "7");
}

}  // namespace
