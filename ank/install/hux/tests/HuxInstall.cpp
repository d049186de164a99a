#include "ank/install/hux/tests/HuxInstall.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using testing_util::ChildProcess;
using testing_util::readFile;
using testing_util::writeFile;

namespace {

void makeDirs(const std::string& path) {
    std::string partial;
    size_t start = 0;
    while (start != std::string::npos) {
        size_t slash = path.find('/', start + 1);
        partial = path.substr(0, slash);
        mkdir(partial.c_str(), 0755);
        start = slash;
    }
}

}  // namespace

HuxInstall::HuxInstall() {
    makeDirs(top() + "/ank/conf");
    makeDirs(guiConfDir());
    makeDirs(logDir());
    env_ = {{"ANK_TOP", top()}, {"ANK_CONFDIR", top() + "/ank/conf"}};
    // Nothing of the test's own environment may steer the run.
    for (const char* name :
         {"GUI_CONFDIR", "GUI_LOGDIR", "GUI_VERSION", "PERF_CONFDIR", "GUI_TOP", "CATALINA_TMPDIR", "CATALINA_WORKDIR",
          "PERF_VERSION", "ANK_VERSION", "QRT_VERSION", "KELO_VERSION", "ANK_BINDIR", "KELO_HOME", "ANK_MACHINE_TYPE",
          "KELO_LIBDIR", "QRT_ENVDIR", "QRT_LIBDIR", "ANK_INST_AS_APP", "ANKSC_INSTANCE_SEQNO", "ANK_ENVDIR",
          "ANK_LIBDIR", "ANK_EVENT_PLUGIN", "ANK_SEC_CONF", "KELO_EVENT_FILE", "JAVA_OPTS", "CONSOLE_FAKE_MB",
          "CONSOLE_FAKE_SILENT", "CONSOLE_FAKE_DIE_AFTER", "CONSOLE_FAKE_HOLD_MB", "ANK_MASTER_LIST", "ANK_KD_PORT",
          "ANK_MASTER_LIST_WEX", "ANK_TRANSPORT_SECURITY", "ANK_KD_TS_PORT", "ANK_CLIENT_TS_PARAMS",
          "ANK_CONNECT_TIMEOUT", "ANK_READ_TIMEOUT"})
        env_[name] = "";
    env_["CONSOLE_FAKE_MARKER"] = markerFile();
}

HuxInstall::~HuxInstall() {
    if (int pid = serverPid(); pid > 0 && testing_util::processRuns(pid)) kill(pid, SIGKILL);
}

void HuxInstall::writeHuxConf(const std::string& text) { writeFile(guiConfDir() + "/hux.conf", text); }

void HuxInstall::writeServerXml(const std::string& text) { writeFile(guiConfDir() + "/server.xml", text); }

void HuxInstall::writeServerXmlPort(int port) {
    writeServerXml("<?xml version=\"1.0\"?>\n<Server port=\"1\" shutdown=\"SHUTDOWN\">\n"
                   "  <Listener className=\"x\"/>\n  <Service name=\"Catalina\">\n"
                   "    <Connector port=\"" +
                   std::to_string(port) + "\" protocol=\"HTTP/1.1\"/>\n  </Service>\n</Server>\n");
}

void HuxInstall::installServer() {
    makeDirs(top() + "/jre/bin");
    symlink(CONSOLE_FAKE, (top() + "/jre/bin/java").c_str());
    const std::string bin = top() + "/gui/1.2/tomcat/bin";
    makeDirs(bin);
    writeFile(bin + "/catalina.sh", "#!/bin/sh\n[ \"$1\" = stop ] && kill $(cat '" + markerFile() + "')\n");
    chmod((bin + "/catalina.sh").c_str(), 0755);
}

void HuxInstall::enableEvents() {
    env_["ANK_LIBDIR"] = EVENT_PLUGIN_DIR;
    env_["ANK_EVENT_PLUGIN"] = "libevnotify_eventfile.so[ops]";
    env_["KELO_EVENT_FILE"] = eventFile();
}

void HuxInstall::useDaemon(const std::string& address, int port) {
    env_["ANK_MASTER_LIST"] = address;
    env_["ANK_KD_PORT"] = std::to_string(port);
}

std::unique_ptr<ChildProcess> HuxInstall::start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {HUX_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, env_, top(), top() + "/hux.out");
}

int HuxInstall::run(const std::vector<std::string>& args, std::string* output) {
    int status = start(args)->wait(120000);
    if (output) *output = readFile(top() + "/hux.out");
    return status;
}

std::string HuxInstall::log() const { return readHuxLog(logDir()); }

std::string readHuxLog(const std::string& folder) {
    std::string text;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir))
            if (std::string(entry->d_name).rfind("hux.log.", 0) == 0) text += readFile(folder + "/" + entry->d_name);
        closedir(dir);
    }
    return text;
}

std::string HuxInstall::events() const { return testing_util::fileExists(eventFile()) ? readFile(eventFile()) : ""; }

int HuxInstall::serverPid() const {
    if (!testing_util::fileExists(markerFile())) return 0;
    return std::atoi(readFile(markerFile()).c_str());
}

int countOf(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}
