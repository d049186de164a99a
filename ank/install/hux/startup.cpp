#include "ank/install/hux/startup.h"

#include "ank/install/hux/HuxSettings.h"
#include "ank/install/hux/rud/rud_api.h"
#include "ank/install/hux/eventplug.h"
#include "ank/install/hux/huxconf.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/rud/rud_log.h"
#include "ank/install/hux/server_port.h"
#include "common/wire/VorVersion.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <new>
#include <sstream>
#include <strings.h>

HuxSettings huxSettings;
pthread_mutex_t huxHandleLock = PTHREAD_MUTEX_INITIALIZER;

namespace {

// The library folders use the platform's word where the system's first
// platform used "win".
const char kPlatformWord[] = "linux";
// At most this many JAVA_OPTS words go to the server.
const int kMaxJavaOptWords = 245;

void printBanner() {
    std::fprintf(stderr, "%s\n", vor::versionLine().c_str());
    std::fprintf(stderr, "%s\n", vor::noticeLine());
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "binary type: linux-x86_64\n");
}

[[noreturn]] void failEarly(const char* text) {
    rud_openlogFile("hux", nullptr, 1, "LOG_ERR");
    rud_logMessage(3, "%s", text);
    std::exit(1);
}

const char* envValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string joinPath(const std::string& a, const std::string& b) { return a + "/" + b; }

// A value from the environment (taken whole), else from hux.conf (version
// keys cut to three characters), else the default; set into the
// environment when it did not come from there.
std::string derive(const char* name, HuxConfKey key, const std::string& fallback, bool isVersion = false,
                   bool fromEnv = true) {
    if (fromEnv) {
        if (const char* value = envValue(name)) return value;
    }
    std::string value = fallback;
    if (const char* fileValue = huxConfValue(key)) {
        value = fileValue;
        if (isVersion && value.size() > 3) value.resize(3);
    }
    // A value without a default that the file does not give stays unset.
    if (!value.empty()) putEnvVar(name, value.c_str());
    return value;
}

std::string programDirectory(const char* argv0) {
    std::string dir = argv0 ? argv0 : "";
    size_t cut = dir.find_last_of("/\\");
    dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
    if (dir == ".") {
        char cwd[1025];
        if (getcwd(cwd, sizeof cwd)) dir = cwd;
    }
    return dir;
}

void readLogLevel() {
    const char* level = huxConfValue(HUX_LOG_LEVEL);
    if (!level) return;
    static const struct {
        const char* name;
        const char* mask;
    } kMasks[] = {{"DEBUG", "LOG_DEBUG"}, {"WARNING", "LOG_WARNING"}, {"INFO", "LOG_INFO"}, {"ERROR", "LOG_ERR"}};
    for (const auto& entry : kMasks)
        if (std::strcmp(level, entry.name) == 0) {
            huxSettings.logMask = entry.mask;
            return;
        }
    rud_logMessage(3, "Invalid LOG_LEVEL %s, use WARNING instead", level);
}

void readEventLevel() {
    const char* level = huxConfValue(HUX_EVENT_LEVEL);
    if (!level) return;
    static const char* const kLevels[] = {"CRITICAL", "ERROR", "WARN", "INFO"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(level, kLevels[i]) == 0) {
            huxSettings.eventLevel = i + 1;
            return;
        }
    rud_logMessage(3, "Invalid EVENT_LEVEL %s, use WARN instead", level);
}

// Library paths: the items present joined with ":", no empty item (an empty
// item of a library search path means the current folder).
std::string joinList(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        if (!list.empty()) list += ":";
        list += item;
    }
    return list;
}

std::string hostName() {
    char name[257] = "";
    if (gethostname(name, sizeof name - 1) != 0) {
        rud_logMessage(3, "Failed to get hostname: %s", std::strerror(errno));
        std::strcpy(name, "localhost");
    }
    char canonical[1025];
    if (ns_getHostNameByName_(name, canonical, sizeof canonical)) return canonical;
    return name;
}

}  // namespace

void appendEntryWords(const std::string& entry, std::vector<std::string>& words) {
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : entry) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
}

const char USAGE[] =
    "Usage: hux [-h|-V]\n"
    "  Starts the web console server (ANK_TOP and ANK_CONFDIR set, hux.conf in GUI_CONFDIR), registers its\n"
    "  address with the orchestration daemon and watches it.\n"
    "  -h  prints this usage\n"
    "  -V  prints the version (alone)\n";

// -h, and any option hux does not take, end the process before anything
// starts; plain words are left alone.
void checkOptions(int argc, char** argv) {
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0) {
            help = true;
        } else if (argv[i][0] == '-' && std::strcmp(argv[i], "-V") != 0) {
            std::fprintf(stderr, "hux: unknown option %s.\n", argv[i]);
            std::fputs(USAGE, stdout);
            std::exit(1);
        }
    }
    if (help) {
        std::fputs(USAGE, stdout);
        std::exit(0);
    }
}

void huxStartup(int argc, char** argv) {
    // The socket library needs no start on this platform.
    if (argc == 2 && std::strcmp(argv[1], "-V") == 0) {
        printBanner();
        std::exit(0);
    }
    checkOptions(argc, argv);
    HuxSettings& s = huxSettings;
    s.programDir = programDirectory(argv[0]);

    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) failEarly("getcwd failed, exit.");
    const char* ankConfDir = envValue("ANK_CONFDIR");
    if (!ankConfDir) failEarly("ANK_CONFDIR is not defined, exit.");
    const char* ankTopValue = envValue("ANK_TOP");
    if (!ankTopValue) failEarly("ANK_TOP is not defined, exit.");
    const std::string ankTop = ankTopValue;

    const char* guiConfEnv = envValue("GUI_CONFDIR");
    s.guiConfDir = guiConfEnv ? guiConfEnv : joinPath(ankConfDir, "../../gui/conf");

    // A missing file or bad lines are not reported: what was read stays.
    readHuxConf(HuxConfTable, joinPath(s.guiConfDir, "hux.conf").c_str());

    if (const char* value = envValue("GUI_LOGDIR"))
        s.guiLogDir = value;
    else if (const char* fileValue = huxConfValue(HUX_GUI_LOGDIR))
        s.guiLogDir = fileValue;
    else
        s.guiLogDir = joinPath(ankTop, "gui/logs");
    putEnvVar("CATALINA_LOGDIR", s.guiLogDir.c_str());

    rud_openlogFile("hux", s.guiLogDir.c_str(), 0, "LOG_WARNING");
    readLogLevel();
    if (s.logMask != "LOG_WARNING") {
        rud_closelog();
        rud_openlogFile("hux", s.guiLogDir.c_str(), 0, s.logMask.c_str());
    }
    rud_logMessage(7, "GUI_CONFDIR: %s", s.guiConfDir.c_str());
    rud_logMessage(7, "GUI_LOGDIR/CATALINA_LOGDIR: %s", s.guiLogDir.c_str());

    // The derived values, in this order.
    const std::string javaHome = derive("JAVA_HOME", HUX_JAVA_HOME, joinPath(ankTop, "jre"), false, false);
    rud_logMessage(7, "JAVA_HOME: %s", javaHome.c_str());
    const std::string guiVersion = derive("GUI_VERSION", HUX_GUI_VERSION, "1.2", true);
    rud_logMessage(7, "GUI_VERSION: %s", guiVersion.c_str());
    s.catalinaHome = ankTop + "/gui/" + guiVersion + "/tomcat";
    putEnvVar("CATALINA_HOME", s.catalinaHome.c_str());
    rud_logMessage(7, "CATALINA_HOME: %s", s.catalinaHome.c_str());
    const std::string perfConfDir = derive("PERF_CONFDIR", HUX_PERF_CONFDIR, joinPath(ankConfDir, "../../perf/conf"));
    rud_logMessage(7, "PERF_CONFDIR: %s", perfConfDir.c_str());
    const std::string guiTop = derive("GUI_TOP", HUX_GUI_TOP, joinPath(ankTop, "gui"));
    rud_logMessage(7, "GUI_TOP: %s", guiTop.c_str());
    const std::string tmpDir = derive("CATALINA_TMPDIR", HUX_CATALINA_TMPDIR, joinPath(ankTop, "gui/temp"));
    rud_logMessage(7, "CATALINA_TMPDIR: %s", tmpDir.c_str());
    const std::string workDir = derive("CATALINA_WORKDIR", HUX_CATALINA_WORKDIR, joinPath(ankTop, "gui/work"));
    rud_logMessage(7, "CATALINA_WORKDIR: %s", workDir.c_str());
    const std::string catalinaBase = joinPath(s.guiConfDir, "..");
    putEnvVar("CATALINA_BASE", catalinaBase.c_str());
    rud_logMessage(7, "CATALINA_BASE: %s", catalinaBase.c_str());
    const std::string perfVersion = derive("PERF_VERSION", HUX_PERF_VERSION, "1.2", true);
    rud_logMessage(7, "PERF_VERSION: %s", perfVersion.c_str());
    const std::string ankVersion = derive("ANK_VERSION", HUX_ANK_VERSION, "1.2", true);
    rud_logMessage(7, "ANK_VERSION: %s", ankVersion.c_str());
    const std::string qrtVersion = derive("QRT_VERSION", HUX_QRT_VERSION, "7.0", true);
    rud_logMessage(7, "QRT_VERSION: %s", qrtVersion.c_str());
    const std::string keloVersion = derive("KELO_VERSION", HUX_KELO_VERSION, "4.0", true);
    rud_logMessage(7, "KELO_VERSION: %s", keloVersion.c_str());
    const std::string ankBinDir = derive("ANK_BINDIR", HUX_ANK_BINDIR, ankTop + "/" + ankVersion + "/bin");
    rud_logMessage(7, "ANK_BINDIR: %s", ankBinDir.c_str());
    const std::string keloHome = derive("KELO_HOME", HUX_KELO_HOME, joinPath(ankTop, "kelo"));
    rud_logMessage(7, "KELO_HOME: %s", keloHome.c_str());
    const char* machineTypeEnv = envValue("ANK_MACHINE_TYPE");
    const std::string machineType = machineTypeEnv ? machineTypeEnv : "NULL";
    const std::string keloLibDir =
        derive("KELO_LIBDIR", HUX_KELO_LIBDIR, keloHome + "/" + keloVersion + "/" + machineType + "/lib");
    rud_logMessage(7, "KELO_LIBDIR: %s", keloLibDir.c_str());
    const std::string qrtEnvDir = derive("QRT_ENVDIR", HUX_QRT_ENVDIR, "");
    if (qrtEnvDir.empty()) rud_logMessage(7, "QRT_ENVDIR: is not defined in either envrionment or hux.conf");
    rud_logMessage(7, "QRT_ENVDIR: %s", qrtEnvDir.empty() ? "NULL" : qrtEnvDir.c_str());
    const std::string qrtLibDir = derive("QRT_LIBDIR", HUX_QRT_LIBDIR, "");
    if (qrtLibDir.empty()) rud_logMessage(7, "QRT_LIBDIR: is not defined in either envrionment or hux.conf");
    rud_logMessage(7, "QRT_LIBDIR: %s", qrtLibDir.empty() ? "NULL" : qrtLibDir.c_str());

    // The server's library folders.
    std::vector<std::string> libraryDirs;
    libraryDirs.push_back(guiTop + "/ank/" + ankVersion + "/lib/" + kPlatformWord);
    if (!keloLibDir.empty()) libraryDirs.push_back(guiTop + "/kelo/" + keloVersion + "/lib/" + kPlatformWord);
    libraryDirs.push_back(guiTop + "/qrt/" + qrtVersion + "/lib/" + kPlatformWord);
    const std::string javaLibraryPath = joinList(libraryDirs);
    putEnvVar("JAVA_LIBRARY_PATH", javaLibraryPath.c_str());

    // The library search path (PATH stays as inherited: library folders on
    // it would hide the system's programs).
    const char* inheritedValue = std::getenv("LD_LIBRARY_PATH");
    const std::string inherited = inheritedValue ? inheritedValue : "";
    rud_logMessage(7, "%s", inherited.c_str());
    char* ankLibDir = rud_getconfparam("ANK_LIBDIR", nullptr);
    std::string libraryPath;
    try {
        libraryPath = joinList({ankLibDir ? ankLibDir : "", keloLibDir, qrtLibDir, javaLibraryPath, inherited});
    } catch (const std::bad_alloc&) {
        rud_logMessage(3, "The memory is not enough to allocat.");
        std::exit(1);
    }
    rud_free_string(&ankLibDir);
    putEnvVar("LD_LIBRARY_PATH", libraryPath.c_str());
    rud_logMessage(7, "LD_LIBRARY_PATH: %s", libraryPath.c_str());

    const std::string serverLibraryPath = joinList({s.programDir, keloLibDir, qrtLibDir, javaLibraryPath});

    readEventLevel();
    if (const char* mark = huxConfValue(HUX_MEM_HIGH_MARK)) {
        s.memHighMark = static_cast<float>(std::atof(mark));
        s.memHighMarkText = mark;
        rud_logMessage(7, "MEM_HIGH_MARK is %.1f", s.memHighMark);
    }
    if (const char* mark = huxConfValue(HUX_CPU_HIGH_MARK)) {
        s.cpuHighMark = static_cast<float>(std::atof(mark));
        rud_logMessage(7, "CPU_HIGH_MARK is %.1f", s.cpuHighMark);
    }

    int port = getPortFromTomcat(joinPath(s.guiConfDir, "server.xml").c_str());
    if (port == -1) {
        const char* webPort = huxConfValue(HUX_WEB_PORT);
        s.webPort = webPort ? std::atoi(webPort) : 8080;
        rud_logMessage(3, "can not find webserver port , use default: WEB_PORT is %d", s.webPort);
    } else {
        s.webPort = port;
        rud_logMessage(7, "WEB_PORT is %d", s.webPort);
    }
    if (const char* interval = huxConfValue(HUX_CHECK_INTERVAL)) {
        s.checkInterval = std::atoi(interval);
        rud_logMessage(7, "CHECK_INTERVAL is %d", s.checkInterval);
    }
    s.replyWait = s.checkInterval;

    s.stopCommand = s.catalinaHome + "/bin/catalina.sh stop";

    // The argument list, every entry with its final blank, as logged.
    std::vector<std::string>& args = s.argList;
    args.clear();
    args.push_back(javaHome + "/bin/java ");
    if (const char* opts = huxConfValue(HUX_JAVA_OPTS)) {
        std::istringstream words(opts);
        std::string word;
        for (int count = 0; count < kMaxJavaOptWords && words >> word; ++count) args.push_back(word + " ");
    }
    args.push_back("-Djava.util.logging.manager=org.apache.juli.ClassLoaderLogManager ");
    args.push_back("-Djava.endorsed.dirs=\"" + s.catalinaHome + "/common/endorsed\" ");
    args.push_back("-classpath ");
    args.push_back("\"" + javaHome + "/lib/tools.jar:" + s.catalinaHome + "/bin/bootstrap.jar\" ");
    const std::pair<const char*, std::string> properties[] = {
        {"JAVA_HOME", javaHome},          {"ANK_TOP", ankTop},
        {"PERF_CONFDIR", perfConfDir},    {"GUI_TOP", guiTop},
        {"GUI_CONFDIR", s.guiConfDir},    {"GUI_VERSION", guiVersion},
        {"ANK_VERSION", ankVersion},      {"PERF_VERSION", perfVersion},
        {"QRT_VERSION", qrtVersion},      {"KELO_VERSION", keloVersion},
        {"GUI_LOGDIR", s.guiLogDir},      {"CATALINA_HOME", s.catalinaHome},
        {"CATALINA_LOGDIR", s.guiLogDir}, {"CATALINA_TMPDIR", tmpDir},
        {"CATALINA_WORKDIR", workDir}};
    for (const auto& [name, value] : properties) args.push_back(std::string("-D") + name + "=\"" + value + "\" ");
    args.push_back("-Dcatalina.base=\"" + catalinaBase + "\" ");
    args.push_back("-Dcatalina.home=\"" + s.catalinaHome + "\" ");
    args.push_back("-Djava.io.tmpdir=\"" + tmpDir + "\" ");
    args.push_back("-Djava.library.path=\"" + serverLibraryPath + "\" ");
    args.push_back("org.apache.catalina.startup.Bootstrap -config \"" + s.guiConfDir + "/server.xml\" ");
    args.push_back("start ");
    s.commandLine.clear();
    for (const std::string& entry : args) s.commandLine += entry;
    s.outputPath = joinPath(s.guiLogDir, "catalina.out");
    rud_logMessage(7, "%s", s.outputPath.c_str());
    for (size_t i = 0; i < args.size(); ++i) rud_logMessage(7, "argv%d=%s", static_cast<int>(i), args[i].c_str());

    s.hostName = hostName();

    // The process shutdown order has no counterpart here: the call succeeds.
    const char* asApp = std::getenv("ANK_INST_AS_APP");
    if (asApp && strcasecmp(asApp, "Y") == 0) rud_logMessage(7, "SetProcessShutdownParameters for LOGOFF event OK.");

    s.eventsOn = setUpEvents(s.hostName.c_str(), s.eventLevel);
}
