#ifndef SERVERS_ORK_TESTS_ORKPROCESS_H
#define SERVERS_ORK_TESTS_ORKPROCESS_H

// A real session manager process as a new user runs it: a fresh stack
// folder (KELO_HOME with conf/ and logs/), the event-file plug-in writing
// the process's system events to events.log there, and no container id.

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "base/VorUtil.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orktest {

class OrkProcess {
public:
    // Starts ork with the arguments. debugLog: every logger writes to
    // logs/debug.log from level ALL (a configuration file in conf/).
    explicit OrkProcess(const std::vector<std::string>& arguments, bool debugLog = false,
                        std::map<std::string, std::string> environment = {})
        : debugLog_(debugLog) {
        std::filesystem::create_directories(home.file("logs"));
        std::filesystem::create_directories(home.file("conf"));
        if (debugLog)
            testing_util::writeFile(home.file("conf/ork.log4j.properties"),
                                    "log4j.rootLogger=ALL, F\n"
                                    "log4j.appender.F=org.apache.log4j.FileAppender\n"
                                    "log4j.appender.F.File=" + home.file("logs/debug.log") + "\n"
                                    "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                    "log4j.appender.F.layout.ConversionPattern=%p %c - %m%n\n");
        const std::map<std::string, std::string> defaults{
            {"KELO_HOME", home.path()},
            {"ANK_LIBDIR", EVENT_PLUGIN_DIR},
            {"ANK_EVENT_PLUGIN", std::string(EVENT_PLUGIN_NAME) + "[ork]"},
            {"KELO_EVENT_FILE", home.file("events.log")},
            {"ANK_EVENT_MASK", ""},
            {"ANK_CONTAINER_ID", ""},
            {"VOR_HEAP_MMAP_MAX", ""},
            {"ORK_SDK_TRANSPORT", ""},
            {"ORK_SDK_TRANSPORT_ARG", ""},
            {"ORK_SDK_TRANSPORT_OPT", ""},
        };
        environment.insert(defaults.begin(), defaults.end());
        std::vector<std::string> argv{ORK_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        process.reset(new testing_util::ChildProcess(argv, environment, home.path(), home.file("out")));
        process->closeInput();
    }

    // The log the process writes: without a configuration, the default file
    // of the application of -a; else the configured logs/debug.log.
    std::string log(const std::string& application = "app") const {
        if (debugLog_) return testing_util::readFile(home.file("logs/debug.log"));
        return testing_util::readFile(home.file("logs/ork." + std::string(vor::getHostName().c_str()) +
                                                (application.empty() ? "" : "." + application) + ".log"));
    }
    std::string output() const { return testing_util::readFile(home.file("out")); }
    bool waitForLog(const std::string& fragment, int timeoutMs = 10000) const {
        return testing_util::eventually([&] { return log().find(fragment) != std::string::npos; }, timeoutMs);
    }
    // The codes of the system events it raised, in order.
    std::vector<int> events() const {
        std::vector<int> codes;
        std::istringstream lines(testing_util::readFile(home.file("events.log")));
        const testing_util::Regex code(" VOR ([0-9]+) ");
        testing_util::RegexMatch match;
        for (std::string line; std::getline(lines, line);)
            if (testing_util::regexSearch(line, match, code)) codes.push_back(std::stoi(match[1]));
        return codes;
    }
    std::string eventText() const { return testing_util::readFile(home.file("events.log")); }
    // Sends the signal and waits for the exit status.
    int stop(int signal) {
        kill(process->pid(), signal);
        return process->wait(20000);
    }
    int wait() { return process->wait(20000); }

    testing_util::TempDir home;
    std::unique_ptr<testing_util::ChildProcess> process;

private:
    const bool debugLog_;
};

// The position of the first fragment in the text followed by each next one.
inline bool inOrder(const std::string& text, const std::vector<std::string>& fragments) {
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        at = text.find(fragment, at);
        if (at == std::string::npos) return false;
        at += fragment.size();
    }
    return true;
}

}  // namespace orktest

#endif
