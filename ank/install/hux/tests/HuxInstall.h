#ifndef ANK_INSTALL_HUX_TESTS_HUXINSTALL_H
#define ANK_INSTALL_HUX_TESTS_HUXINSTALL_H

// A console manager's installation in a fresh folder, and hux run in it as
// a real process: ANK_TOP is the folder, ANK_CONFDIR <top>/ank/conf (so the
// default GUI_CONFDIR is <top>/gui/conf), the log in <top>/gui/logs. With
// installServer() the console server's stand-in is $JAVA_HOME/bin/java and
// a catalina.sh stop script ends it. The destructor ends a stand-in that
// is still running.

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <map>
#include <memory>
#include <string>

class HuxInstall {
public:
    HuxInstall();
    ~HuxInstall();

    std::string top() const { return dir_.path(); }
    std::string guiConfDir() const { return top() + "/gui/conf"; }
    std::string logDir() const { return top() + "/gui/logs"; }
    std::string eventFile() const { return top() + "/events.log"; }
    std::string markerFile() const { return top() + "/server.pid"; }
    std::string catalinaOut() const { return logDir() + "/catalina.out"; }

    void writeHuxConf(const std::string& text);
    void writeServerXml(const std::string& text);
    // A server.xml whose first Connector has the port.
    void writeServerXmlPort(int port);
    // console_fake as <top>/jre/bin/java, and the stop script.
    void installServer();
    // The event-file plug-in from ANK_LIBDIR, events to eventFile().
    void enableEvents();
    // The orchestration kernel daemon at the address and port.
    void useDaemon(const std::string& address, int port);

    // Environment of the next run (an empty value unsets the name).
    std::map<std::string, std::string>& env() { return env_; }
    std::unique_ptr<testing_util::ChildProcess> start(const std::vector<std::string>& args = {});
    // Runs hux to its end; its exit status; standard output and error in *output.
    int run(const std::vector<std::string>& args = {}, std::string* output = nullptr);

    std::string log() const;
    std::string events() const;
    // The running stand-in's process id from its marker, or 0.
    int serverPid() const;

private:
    testing_util::TempDir dir_;
    std::map<std::string, std::string> env_;
};

// The text of every "hux.log.*" file in the folder.
std::string readHuxLog(const std::string& dir);

// How often needle occurs in text.
int countOf(const std::string& text, const std::string& needle);

#endif
