/*
 * Tests the shared library from outside, mostly through small C programs run as child processes
 * with their own environment and working folder. A child's results come back as its exit status,
 * its captured output and the log files it leaves, so the tests read those files after the child
 * has ended. Covered are the entry points themselves, the choice of logging configuration, the
 * exact set of exported names and a connect through a resource file. Each test works in temporary
 * folders, so runs do not see each other's logs.
 */
#include "SDK/base/tests/support/ConnectionTestSupport.h"

#include "testing/ChildProcess.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

namespace {

// No logging settings: the default log goes to the user's state folder,
// which each test gives below its own folder.
const std::map<std::string, std::string> NO_LOGGING_SETTINGS = {{"KELOAPI_LOG_CONFIG_FILENAME", ""}, {"KELO_HOME", ""}};
// Works on a copy, since the shared settings are constant, and adds a state folder inside the
// test's own directory so that the default log lands there and not in the real user's home.
std::map<std::string, std::string> withStateFolder(const testing_util::TempDir& dir) {
    std::map<std::string, std::string> settings = NO_LOGGING_SETTINGS;
    settings["XDG_STATE_HOME"] = dir.file("state");
    return settings;
}

std::string hostName() {
    char name[256] = "";
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even if a
    // long name is cut off. If the call fails, the result is an empty name.
    gethostname(name, sizeof name - 1);
    return name;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\nb\n" gives two lines and an empty text gives none.
    // The test that counts log lines relies on this.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The library seen from outside: a C program in its own process calls every
// kind of entry point; the one failure it provokes last (no security buffer
// in a limited address space) is logged by the default set-up.
TEST(EntryPointsTest, CProgramCallsTheEntryPoints) {
    testing_util::TempDir dir;
    testing_util::ChildProcess probe({ENTRY_PROBE, "checks"}, withStateFolder(dir), dir.path(), dir.file("out.txt"));
    EXPECT_EQ(0, probe.wait(20000));
    const std::string output = testing_util::readFile(dir.file("out.txt"));
    // The probe's individual checks are looked up in its output as well as in its exit status, so
    // a failure prints the text that names it.
    EXPECT_EQ(std::string::npos, output.find("FAIL")) << output;
    EXPECT_NE(std::string::npos, output.find("entry points answered\n")) << output;
    // The default log carries the host name in its file name, so the path has to be built at run
    // time.
    const std::string log = testing_util::readFile(dir.file("state/kelo/logs/api." + hostName() + ".log"));
    // The match stops after the process id and colon because the thread part that follows is not
    // known beforehand.
    EXPECT_NE(std::string::npos,
              log.find(" ERROR [" + std::to_string(probe.pid()) +
                       ":")) << log;
    // 4294967295 is the largest 32-bit unsigned number. The expected text ends before the source
    // line, so edits that move code in the entry points' source do not break the test.
    EXPECT_NE(std::string::npos, log.find("] api.base.KeloEntryPoints - The system could not allocate 4294967295 bytes. "
                                          "{(0x86004e8c:1, 6, 20108)@(KeloEntryPoints : "))
        << log;
}

// Where the API logs: its own file, the installation's, or a file of its own
// in the working folder. The setting names a file that must exist; its XML
// variant comes first; the host name and process id are in the environment
// before the configuration is read.
TEST(EntryPointsTest, TheApiChoosesItsLoggingConfiguration) {
    // The line the probe's "log" run must leave, in the form "%p %c - %m" that both configurations
    // below use. The XML one puts the process id in front.
    const std::string report = "ERROR api.base - file : f.c, line : 12, d {(0x86004e99:1, 6, 20121)@(f.c : 12)}";
    const std::string properties =
        "log4j.rootLogger=INFO, file\n"
        "log4j.appender.file=org.apache.log4j.FileAppender\n"
        "log4j.appender.file.File=@FILE@\n"
        "log4j.appender.file.layout=org.apache.log4j.PatternLayout\n"
        "log4j.appender.file.layout.ConversionPattern=%p %c - %m%n\n";
    // The process id in this pattern comes from a variable that the library has to set before it
    // reads the configuration. If it were set too late, the id would be missing from the line.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
        "  <appender name=\"file\" class=\"org.apache.log4j.FileAppender\">\n"
        "    <param name=\"File\" value=\"@FILE@\"/>\n"
        "    <layout class=\"org.apache.log4j.PatternLayout\">\n"
        "      <param name=\"ConversionPattern\" value=\"[${log4cxx_pid}] %p %c - %m%n\"/>\n"
        "    </layout>\n"
        "  </appender>\n"
        "  <root><priority value=\"info\"/><appender-ref ref=\"file\"/></root>\n"
        "</log4j:configuration>\n";
    // Replaces the first @FILE@, six characters long, in a copy of the template. A template
    // without the mark would make replace throw. The names filled in are relative, so they resolve
    // against the child's working folder, which is the test's directory.
    auto with = [](std::string text, const std::string& file) { return text.replace(text.find("@FILE@"), 6, file); };
    const std::string host = hostName();
    // Each row sets up the candidate files, names the one log that must receive the report and
    // lists the logs that must not exist. In the XML row three configurations are present: P.xml
    // wins over P, and P wins over the installation's, so xml.log is written while props.log and
    // home.log are not. In the next row the named file is missing, so the installation's
    // configuration is used and its host name variable is filled in.
    const struct {
        const char* name;
        std::string setting;     // relative to the folder; "" unset
        std::string home;        // relative to the folder; "" unset
        std::vector<std::pair<std::string, std::string>> files;
        std::string logFile;     // where the report lands
        bool withPid;            // the line begins with "[<pid>] "
        std::vector<std::string> absent;
        std::string state = "state";   // XDG_STATE_HOME, relative to the folder; "" unset
        std::string user = "user";     // HOME, relative to the folder
    } cases[] = {
        // Never the working folder: the installation's logs, else the user's own folder.
        {"nothing set", "", "", {}, "state/kelo/logs/api." + host + ".log", false, {"api." + host + ".log"}},
        {"nothing set, no state folder named", "", "", {}, "user/.local/state/kelo/logs/api." + host + ".log", false,
         {"api." + host + ".log"}, ""},
        {"own file and its XML variant", "P", "home",
         {{"P", with(properties, "props.log")}, {"P.xml", with(xml, "xml.log")},
          {"home/conf/api.log4j.properties", with(properties, "home.log")}},
         "xml.log", true, {"props.log", "home.log", "home/logs/api." + host + ".log", "api." + host + ".log"}},
        {"own file missing", "missing", "home",
         {{"home/conf/api.log4j.properties", with(properties, "home.${log4cxx_hostname}.log")}},
         "home." + host + ".log", false, {"home/logs/api." + host + ".log"}},
        {"installation file missing", "", "home", {}, "home/logs/api." + host + ".log", false,
         {"api." + host + ".log", "state/kelo"}},
    };
    for (const auto& c : cases) {
        // A new directory for each case, as a log left by an earlier case would upset both the
        // line count and the checks for absent files.
        testing_util::TempDir dir;
        ::mkdir(dir.file("home").c_str(), 0700);
        ::mkdir(dir.file("home/conf").c_str(), 0700);
        for (const auto& file : c.files) testing_util::writeFile(dir.file(file.first), file.second);
        testing_util::ChildProcess probe(
            {ENTRY_PROBE, "log"},
            {{"KELOAPI_LOG_CONFIG_FILENAME", c.setting.empty() ? "" : dir.file(c.setting)},
             {"KELO_HOME", c.home.empty() ? "" : dir.file(c.home)},
             {"XDG_STATE_HOME", c.state.empty() ? "" : dir.file(c.state)},
             {"HOME", dir.file(c.user)}},
            dir.path(), dir.file("out.txt"));
        // The child has ended by now, so its log is complete when it is read below.
        ASSERT_EQ(0, probe.wait(20000)) << c.name << testing_util::readFile(dir.file("out.txt"));
        const std::string log = testing_util::readFile(dir.file(c.logFile));
        struct stat info {};
        // A path containing "/api." marks the library's default log, as opposed to one named by a
        // configuration file. A default log must be readable and writable by its owner alone; the
        // mask 0777 drops the file type bits before comparing.
        if (c.logFile.find("/api.") != std::string::npos && ::stat(dir.file(c.logFile).c_str(), &info) == 0) {
            EXPECT_EQ(0600u, info.st_mode & 0777) << c.name;
        }
        const std::vector<std::string> lines = linesOf(log);
        // Exactly one line shows that the report was written once and that nothing else was logged
        // at start-up. It also makes lines[0] valid below.
        ASSERT_EQ(1u, lines.size()) << c.name << "\n" << log;
        const std::string expected = (c.withPid ? "[" + std::to_string(probe.pid()) + "] " : std::string()) + report;
        if (c.logFile.find("/api.") != std::string::npos) {
            // The default layout: "<date> <time>.<ms> <zone> ERROR [<pid>:<thread>] api.base - ...".
            const testing_util::Regex form("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+ ERROR \\[" +
                                  std::to_string(probe.pid()) + ":[^\\]]+\\] api\\.base - file : f\\.c, line : 12, d "
                                  "\\{\\(0x86004e99:1, 6, 20121\\)@\\(f\\.c : 12\\)\\}");
            EXPECT_TRUE(testing_util::regexMatch(lines[0], form)) << c.name << ": " << lines[0];
        } else {
            EXPECT_EQ(expected, lines[0]) << c.name;
        }
        // Shows that the configurations and folders passed over were not even opened for writing,
        // which the log checked above could not reveal.
        for (const std::string& file : c.absent) EXPECT_FALSE(testing_util::fileExists(dir.file(file))) << c.name << file;
    }
}

// Exactly the entry points are exported, by name; the library's own classes
// and its copy of the runtime stay inside.
TEST(EntryPointsTest, ExactlyTheEntryPointsAreExported) {
    // Names without an interface identifier. Those for the interfaces are added below from two
    // lists, so a new entry point must be entered in one of the three places.
    std::set<std::string> expected = {
        "keloInitialize", "keloUninitialize", "keloConnect", "keloSetException", "keloGetException",
        "keloCreateException", "keloAllocateInputStream", "keloAllocateOutputStream", "keloAllocateSecurityBuffer",
        "keloFreeSecurityBuffer", "keloGetServiceDriver", "keloAssert", "keloCreateI18NMessage",
        "keloDestroyI18NMessage", "keloConnectToCluster", "keloAllocateNamedAttributes",
        "__constTimeoutInfinite", "__constTimeoutMax", "__constTimeoutMin", "__constSessionMetadataAttr",
        "__constAppErrorCode", "__constAppErrorMsg", "__constAppErrorType", "__constIsAppErrorAttached",
        "__constNullLength", "__constTaskTagAttr", "__constSessionPriorityAttr", "__constSessionServiceNameAttr",
        "__constApplyDebugAction", "TIMEOUT_INFINITE"};
    // These interfaces export their identifier twice, as a function and as data; those in the
    // second list export the function alone.
    const char* const withData[] = {"IObjectUnknown", "IConnection", "IConnectionSecurityCallback", "ISession",
                                    "ISessionCallback", "ISerializeable", "IDataStream", "IInputStream",
                                    "IOutputStream", "ITaskInputHandle", "ITaskOutputHandle", "IEnumItems", "IMessage",
                                    "IServiceContext", "ISessionContext", "IServiceContainer", "IServiceDriver",
                                    "ITaskContext", "IException", "IConnection2", "ISession2"};
    const char* const functionOnly[] = {"IConnection3", "INamedAttributes", "ITaskInputHandle2", "ISession3",
                                        "IVersionedServiceContainer", "IServiceDriver2", "IUserObjectUnknown",
                                        "ISessionContext2", "IVersionedServiceContainer2", "IServiceContext2"};
    for (const char* name : withData) {
        expected.insert(std::string("__uuidof") + name);
        expected.insert(std::string("uuidof") + name);
    }
    for (const char* name : functionOnly) expected.insert(std::string("__uuidof") + name);
    // 30 plain names, 21 interfaces with two names each and 10 with one: 30 + 42 + 10 = 82. As a
    // set swallows duplicates, a name entered twice by mistake would show up here as a smaller
    // count.
    ASSERT_EQ(82u, expected.size());

    testing_util::TempDir dir;
    // Lists the dynamic symbols the library defines itself, leaving out those it merely imports.
    testing_util::ChildProcess nm({"/usr/bin/nm", "-D", "--defined-only", KELOBASE_LIBRARY}, {}, "",
                                  dir.file("symbols.txt"));
    ASSERT_EQ(0, nm.wait(20000));
    std::set<std::string> exported;
    for (const std::string& line : linesOf(testing_util::readFile(dir.file("symbols.txt")))) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol's line has three fields: address, type and name. A line with fewer is
        // skipped.
        if (fields >> address >> type >> name) exported.insert(name);
    }
    // Compared as whole sets, so a name exported by accident fails the test just as a missing one
    // does.
    EXPECT_EQ(expected, exported);

    void* library = dlopen(KELOBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    // A second look through the dynamic loader. Given a library's handle, dlsym also searches the
    // libraries it depends on, which the symbol listing above does not cover.
    for (const char* name : {"_ZN4kelo7KeloAPI8instanceEv", "_ZN8KeloI18n8instanceEv", "_ZN3vor13takeLastErrorEv",
                             "ikeloAllocateInputStream"})
        EXPECT_EQ(nullptr, dlsym(library, name)) << name;
    dlclose(library);
}

// As a user runs it: the director named by the stack's resource file only
// accepts, so the connect ends with the call time-out; a cluster URL that is
// refused opens no connection at all.
TEST(EntryPointsTest, CProgramConnectsThroughTheResourceFile) {
    kelo_test::SilentListener director;
    testing_util::TempDir stack;
    ::mkdir(stack.file("conf").c_str(), 0700);
    // The listener's port is known only at run time, so the resource file is written after the
    // listener has been made.
    testing_util::writeFile(stack.file("conf/rud_resource.conf"),
                            "AGENT:17999:localhost:1:1:LINUX:1.0\n"
                            "LUM_ADMIN:17998:127.0.0.1:/bin/true\n"
                            "LUM_SDK:" + std::to_string(director.port()) + ":127.0.0.1\n"
                            "BAX_DEPLOY:17997:127.0.0.1:/bin/true\n");
    const struct {
        const char* url;
        const char* code;
        long atLeastMs;
        long atMostMs;
        // The listener outlives the loop and its count is not reset, so this is the running total:
        // the first case brings it to 1, and the 1 in the two refused cases means that no further
        // connection came. The case that connects must therefore stay first.
        int accepted;
    } cases[] = {{"", "0x86004e9e", 1500, 3000, 1},
                 {"tcp://x", "0x86004ea3", 0, 1000, 1},
                 {"file:///no/such/cluster/file", "0x86004ea2", 0, 1000, 1}};
    for (const auto& c : cases) {
        testing_util::TempDir dir;
        testing_util::ChildProcess probe({CONNECT_PROBE, c.url},
                                         {{"KELO_HOME", stack.path()},
                                          {"API_CALL_TIMEOUT", "2"},
                                          {"APIDEBUG_BYPASS_RUD", ""},
                                          {"APIDEBUG_BYPASS_LUM", ""},
                                          {"KELOAPI_LOG_CONFIG_FILENAME", ""}},
                                         dir.path(), dir.file("out.txt"));
        ASSERT_EQ(0, probe.wait(20000)) << c.url;
        // Standard error (log4cxx's own notes) shares the file.
        const std::string output = testing_util::readFile(dir.file("out.txt"));
        // The probe's answer is the error code followed by the milliseconds taken. Reading starts
        // at the first "0x", so log notes in front of it do no harm unless they contain those
        // characters.
        const size_t line = output.find("0x");
        ASSERT_NE(std::string::npos, line) << output;
        char code[16] = "";
        long milliseconds = -1;
        // The width of 15 leaves space for the end mark in the 16-byte buffer; a code such as
        // 0x86004e9e takes 10 characters. Both values must be read, or the checks below would
        // compare the start values.
        ASSERT_EQ(2, std::sscanf(output.c_str() + line, "%15s %ld", code, &milliseconds)) << output;
        EXPECT_STREQ(c.code, code) << c.url;
        EXPECT_GE(milliseconds, c.atLeastMs) << c.url;
        EXPECT_LE(milliseconds, c.atMostMs) << c.url;
        EXPECT_EQ(c.accepted, director.accepted()) << c.url;
    }
}

}  // namespace
