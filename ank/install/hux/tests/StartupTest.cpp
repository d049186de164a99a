// The start-up of hux, run as a real process in a fresh installation
// without a server program, so that every run ends at the server's launch
// ("Failed to launch process", status 1) after logging what it derived.
#include "ank/install/hux/tests/HuxInstall.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct StartupCase {
    const char* name;
    std::string conf;  // hux.conf after "LOG_LEVEL=DEBUG"
    std::map<std::string, std::string> env;
    std::string serverXml;  // empty: none
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

std::string programDir() {
    std::string path = HUX_PROGRAM;
    return path.substr(0, path.rfind('/'));
}

std::string words(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "w" + std::to_string(i) + (i < count ? " " : "");
    return text;
}

const std::string kServiceXml =
    "<Server><Listener/><Service name=\"s\"><Engine/><Connector port=\"8443\"/><Connector port=\"1\"/></Service></Server>";

std::vector<StartupCase> startupCases(const std::string& top) {
    const std::string tomcat = top + "/gui/1.2/tomcat";
    return {
        {"fresh installation: the defaults",
         "",
         {},
         "",
         {"GUI_CONFDIR: " + top + "/ank/conf/../../gui/conf\n", "GUI_LOGDIR/CATALINA_LOGDIR: " + top + "/gui/logs\n",
          "JAVA_HOME: " + top + "/jre\n", "GUI_VERSION: 1.2\n", "CATALINA_HOME: " + tomcat + "\n",
          "QRT_VERSION: 7.0\n", "KELO_VERSION: 4.0\n", "ANK_BINDIR: " + top + "/1.2/bin\n",
          "KELO_LIBDIR: " + top + "/kelo/4.0/NULL/lib\n",
          "QRT_ENVDIR: is not defined in either envrionment or hux.conf", "QRT_ENVDIR: NULL\n",
          "QRT_LIBDIR: is not defined in either envrionment or hux.conf", "QRT_LIBDIR: NULL\n",
          "can not find webserver port , use default: WEB_PORT is 8080", "argv0=" + top + "/jre/bin/java \n",
          "argv1=-Djava.util.logging.manager=org.apache.juli.ClassLoaderLogManager \n",
          "argv2=-Djava.endorsed.dirs=\"" + tomcat + "/common/endorsed\" \n",
          "argv4=\"" + top + "/jre/lib/tools.jar:" + tomcat + "/bin/bootstrap.jar\" \n",
          "argv23=-Djava.library.path=\"" + programDir() + ":" + top + "/kelo/4.0/NULL/lib:" + top +
              "/gui/ank/1.2/lib/linux:" + top + "/gui/kelo/4.0/lib/linux:" + top + "/gui/qrt/7.0/lib/linux\" \n",
          "argv24=org.apache.catalina.startup.Bootstrap -config \"" + top + "/ank/conf/../../gui/conf/server.xml\" \n",
          "argv25=start \n", "Failed to launch process"},
         {"argv26=", "MEM_HIGH_MARK is", "CHECK_INTERVAL is"}},
        {"a version from hux.conf is cut to three characters",
         "GUI_VERSION=1.2.3\nQRT_VERSION=10.1\n",
         {},
         "",
         {"GUI_VERSION: 1.2\n", "CATALINA_HOME: " + top + "/gui/1.2/tomcat\n", "QRT_VERSION: 10.\n"},
         {}},
        {"a version from the environment is taken whole",
         "GUI_VERSION=9.9\n",
         {{"GUI_VERSION", "1.2.3"}},
         "",
         {"GUI_VERSION: 1.2.3\n", "CATALINA_HOME: " + top + "/gui/1.2.3/tomcat\n"},
         {}},
        {"bad lines are skipped, an empty value is 0, the last good line wins",
         "MEM_HIGH_MARK= 150\nCPU_HIGH_MARK=5\nCHECK_INTERVAL=5\nCHECK_INTERVAL=7\nnot a setting\n",
         {},
         "",
         {"CPU_HIGH_MARK is 5.0\n", "CHECK_INTERVAL is 7\n"},
         {"MEM_HIGH_MARK is"}},
        {"an empty mark", "MEM_HIGH_MARK=\n", {}, "", {"MEM_HIGH_MARK is 0.0\n"}, {}},
        {"300 words of JAVA_OPTS: the first 245 are used",
         "JAVA_OPTS=\"" + words(300) + "\"\n",
         {},
         "",
         {"argv1=w1 \n", "argv245=w245 \n", "argv246=-Djava.util.logging.manager"},
         {"w246 "}},
        {"the first Connector's port wins over WEB_PORT",
         "WEB_PORT=9000\n",
         {},
         kServiceXml,
         {"getPortFromTomcat: got port: 8443 from file", "WEB_PORT is 8443\n"},
         {"WEB_PORT is 9000", "can not find webserver port"}},
        {"a Connector without a port: WEB_PORT",
         "WEB_PORT=9000\n",
         {},
         "<Server><Service><Connector protocol=\"x\"/></Service></Server>",
         {"getPortFromTomcat: can not get port from file", "use default: WEB_PORT is 9000"},
         {}},
        {"an unparsable server.xml: the default port",
         "",
         {},
         "<Server><Service>",
         {"getPortFromTomcat: error parsing file", "use default: WEB_PORT is 8080"},
         {}},
        {"ANK_LIBDIR leads the library path; PATH is kept",
         "QRT_LIBDIR=/q/lib\n",
         {{"ANK_LIBDIR", "/ank/lib"}, {"LD_LIBRARY_PATH", "/inherited"}},
         "",
         {"LD_LIBRARY_PATH: /ank/lib:" + top + "/kelo/4.0/NULL/lib:/q/lib:" + top + "/gui/ank/1.2/lib/linux:",
          "/gui/qrt/7.0/lib/linux:/inherited\n", "QRT_LIBDIR: /q/lib\n"},
         {"LD_LIBRARY_PATH: ::"}},
        {"no event plug-in settings: events off, the run goes on",
         "",
         {{"ANK_LIBDIR", "/ank/lib"}},
         "",
         {"Cannot get both ANK_EVENT_PLUGIN and ANK_SEC_PATH from ank.conf, exiting",
          "ankconf_loadeventplug() failed", "Failed to launch process"},
         {"event_init() failed"}},
        {"the event plug-in is loaded from ANK_LIBDIR",
         "EVENT_LEVEL=INFO\n",
         {{"ANK_LIBDIR", EVENT_PLUGIN_DIR}, {"ANK_EVENT_PLUGIN", "libevnotify_eventfile.so[ops]"},
          {"KELO_EVENT_FILE", top + "/events.log"}},
         "",
         {"ANK_EVENT_PLUGIN=libevnotify_eventfile.so[ops]",
          std::string("calling event_loadplugin(") + EVENT_PLUGIN_DIR + "/libevnotify_eventfile.so, ops)"},
         {"failed\n"}},
        {"every module[arguments] item of the list is loaded",
         "",
         {{"ANK_LIBDIR", EVENT_PLUGIN_DIR}, {"ANK_EVENT_PLUGIN", "libevnotify_eventfile.so[a]libevnotify_eventfile.so[b,c]"},
          {"KELO_EVENT_FILE", top + "/events.log"}},
         "",
         {std::string("calling event_loadplugin(") + EVENT_PLUGIN_DIR + "/libevnotify_eventfile.so, a)",
          std::string("calling event_loadplugin(") + EVENT_PLUGIN_DIR + "/libevnotify_eventfile.so, b,c)"},
         {"failed\n"}},
        {"a module that cannot be loaded turns events off",
         "",
         {{"ANK_LIBDIR", "/ank/lib"}, {"ANK_EVENT_PLUGIN", "nosuch.so[x]"}},
         "",
         {"event_loadplugin(/ank/lib/nosuch.so, x) failed", "ankconf_loadeventplug() failed", "Failed to launch process"},
         {}},
        {"without ANK_EVENT_PLUGIN the default list names ANK_SEC_CONF",
         "",
         {{"ANK_LIBDIR", "/ank/lib"}, {"ANK_SEC_CONF", "/sec"}},
         "",
         {"Cannot get ANK_EVENT_PLUGIN from ank.conf, use default setting eventplugin_snmp[SINK=",
          ",MIBDIRS=/sec/mibs]", "event_loadplugin(/ank/lib/eventplugin_snmp, SINK=", "ankconf_loadeventplug() failed"},
         {}},
        {"an invalid EVENT_LEVEL", "EVENT_LEVEL=info\n", {}, "", {"Invalid EVENT_LEVEL info, use WARN instead"}, {}},
        {"-V with a second argument runs", "", {}, "", {"Failed to launch process"}, {}},
    };
}

TEST(HuxStartup, LogsWhatItDerives) {
    for (size_t i = 0;; ++i) {
        HuxInstall install;
        std::vector<StartupCase> cases = startupCases(install.top());
        if (i >= cases.size()) break;
        const StartupCase& c = cases[i];
        SCOPED_TRACE(c.name);
        install.writeHuxConf("LOG_LEVEL=DEBUG\n" + c.conf);
        if (!c.serverXml.empty()) install.writeServerXml(c.serverXml);
        for (const auto& [name, value] : c.env) install.env()[name] = value;
        std::vector<std::string> args;
        if (std::string(c.name).rfind("-V", 0) == 0) args = {"-V", "x"};
        EXPECT_EQ(1, install.run(args));
        const std::string log = install.log();
        for (const std::string& text : c.present) EXPECT_NE(std::string::npos, log.find(text)) << text << "\n" << log;
        for (const std::string& text : c.absent) EXPECT_EQ(std::string::npos, log.find(text)) << text;
    }
}

TEST(HuxStartup, InvalidLogLevelKeepsWarning) {
    HuxInstall install;
    install.writeHuxConf("LOG_LEVEL=debug\nCHECK_INTERVAL=3\n");
    EXPECT_EQ(1, install.run());
    const std::string log = install.log();
    EXPECT_NE(std::string::npos, log.find("Invalid LOG_LEVEL debug, use WARNING instead"));
    EXPECT_NE(std::string::npos, log.find("Failed to launch process"));
    EXPECT_EQ(std::string::npos, log.find("CHECK_INTERVAL is 3"));
}

TEST(HuxStartup, CommandLineAndEnvironmentChecks) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> unset;
        int status;
        std::string output;
    } cases[] = {
        {"-V alone: the banner", {"-V"}, {}, 0, "binary type: linux-x86_64\n"},
        {"-h: the usage", {"-h"}, {}, 0, "Usage: hux [-h|-V]\n"},
        {"-h after a word: the usage", {"w", "-h"}, {"ANK_TOP"}, 0, "Usage: hux [-h|-V]\n"},
        {"an unknown option: named, then the usage", {"-x"}, {}, 1, "hux: unknown option -x.\nUsage: hux [-h|-V]\n"},
        {"an unknown option before -h", {"--help", "-h"}, {}, 1, "hux: unknown option --help.\n"},
        {"no ANK_TOP", {}, {"ANK_TOP"}, 1, "ANK_TOP is not defined, exit."},
        {"no ANK_CONFDIR", {"-V", "x"}, {"ANK_CONFDIR", "ANK_TOP"}, 1, "ANK_CONFDIR is not defined, exit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HuxInstall install;
        for (const std::string& name : c.unset) install.env()[name] = "";
        std::string output;
        EXPECT_EQ(c.status, install.run(c.args, &output));
        EXPECT_NE(std::string::npos, output.find(c.output)) << output;
        EXPECT_TRUE(install.log().empty());
    }
}

}  // namespace
