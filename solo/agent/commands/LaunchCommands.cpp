#include "solo/agent/commands/LaunchCommands.h"

#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/commands/CommandLine.h"
#include "common/logging/ErrorLog.h"
#include "base/HostNames.h"
#include "base/KeloI18n.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "solo/agent/processes/ServiceInfo.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorUtil.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
const int32_t LAUNCH_FAILED = -1;

using namespace agent_msg;
const LaunchCommand::Traits LUM_TRAITS = {"LaunchLumCommand", "LUM",          LUM_LOAD_FAILED, LUM_SAME_HOST,
                                          LUM_LOCALHOST,      LUM_OTHER_HOST, LUM_RUNNING,     LUM_NOT_RUNNING,
                                          LUM_SPAWN_FAILED};
const LaunchCommand::Traits BAX_TRAITS = {"LaunchBaxCommand", "BAX",          BAX_LOAD_FAILED, BAX_SAME_HOST,
                                          BAX_LOCALHOST,      BAX_OTHER_HOST, BAX_RUNNING,     BAX_NOT_RUNNING,
                                          BAX_SPAWN_FAILED};
const LaunchCommand::Traits GUI_TRAITS = {"LaunchGuiCommand", "WEBGUI",       GUI_LOAD_FAILED, GUI_SAME_HOST,
                                          GUI_LOCALHOST,      GUI_OTHER_HOST, GUI_RUNNING,     GUI_NOT_RUNNING,
                                          GUI_SPAWN_FAILED};

std::chrono::steady_clock::time_point& consoleStart() {
    static std::chrono::steady_clock::time_point started;
    return started;
}

log4cxx::LoggerPtr loggerFor(const char* name) { return log4cxx::Logger::getLogger((ACE_CString("agent.") + name).c_str()); }

// Logs at ERROR with the method's name in front and writes the text to the error output.
void reportFatal(const log4cxx::LoggerPtr& logger, const char* method, const ACE_CString& text) {
    LOG4CXX_ERROR(logger, method << ": " << text.c_str());
    printError(text);
}
}  // namespace

std::chrono::steady_clock::time_point consoleStartTime() { return consoleStart(); }

void resetConsoleStartTime() { consoleStart() = std::chrono::steady_clock::time_point(); }

LaunchCommand::LaunchCommand(const ACE_CString& keloHome, int32_t libraryMode, const Traits& traits)
    : Command(keloHome), libraryMode_(libraryMode), traits_(traits) {}

ACE_CString LaunchCommand::workDirectory() const { return m_keloHome + "/work"; }

SpawnMode LaunchCommand::spawnMode() const { return libraryMode_ ? SpawnMode::Detached : SpawnMode::Attached; }

ACE_CString LaunchCommand::resolveProgram(const ACE_CString& program) const {
    // A relative path means the agent's current directory; a bare name is searched in PATH.
    if (program.find('/') == ACE_CString::npos) return program;
    return pathUnder(currentDirectory(), program);
}

bool LaunchCommand::putEnvironment(const char* name, const ACE_CString& value) {
    if (setenv(name, value.c_str(), 1) == 0) return true;
    ACE_CString text = ACE_CString(name) + "=" + value;
    LOG4CXX_ERROR(loggerFor(traits_.name), vor::formatMessage(agent_msg::ENVIRONMENT_NOT_SET, text).c_str());
    return false;
}

bool LaunchCommand::isLocal(const ACE_CString& entryHost) {
    log4cxx::LoggerPtr logger = loggerFor(traits_.name);
    ACE_CString self = vor::getHostName();
    if (hostnames::equalsIgnoreCase(entryHost, self)) {
        LOG4CXX_DEBUG(logger, "current hostname[" << self.c_str() << "]==[" << entryHost.c_str()
                                                  << "] in rud_resource.conf");
        LOG4CXX_INFO(logger, vor::formatMessage(traits_.sameHost, self).c_str());
        return true;
    }
    if (hostnames::equalsIgnoreCase(entryHost, "localhost")) {
        LOG4CXX_INFO(logger, vor::messageText(traits_.localhostEntry).c_str());
        return true;
    }
    if ((hostnames::hasDot(self) || hostnames::hasDot(entryHost)) &&
        hostnames::resolveToSameAddress(entryHost, self))
        return true;
    LOG4CXX_INFO(logger, vor::messageText(traits_.otherHost).c_str());
    return false;
}

void LaunchCommand::Execute() {
    log4cxx::LoggerPtr logger = loggerFor(traits_.name);
    LOG4CXX_DEBUG(logger, traits_.name << " arrived.");
    ACE_CString hostName;
    ACE_CString commandLine;
    if (!loadRecord(hostName, commandLine)) {
        reportFatal(logger, "Execute", vor::formatMessage(traits_.loadFailed, ""));
        agentExit(LAUNCH_FAILED);
        return;
    }
    if (!isLocal(hostName)) return;
    if (!setEnvironment()) {
        agentExit(LAUNCH_FAILED);
        return;
    }
    if (!checkCommandLine(commandLine)) {
        agentExit(LAUNCH_FAILED);
        return;
    }
    ACE_CString stripped;
    stripKeloFromCommand(commandLine, stripped);
    LOG4CXX_DEBUG(logger, "Command line: " << stripped.c_str());
    ACE_CString expanded;
    std::vector<ACE_CString> unresolved;
    substituteVariables(stripped, expanded, unresolved);
    startUpProcess(expanded);
}

void LaunchCommand::startUpProcess(const ACE_CString& commandLine) {
    log4cxx::LoggerPtr logger = loggerFor(traits_.name);
    ProcessOptions options;
    options.argv = splitCommandLine(commandLine);
    if (!options.argv.empty()) options.argv[0] = resolveProgram(options.argv[0]);
    options.workDirectory = workDirectory();
    options.mode = spawnMode();
    LOG4CXX_DEBUG(logger, "Command line: " << commandLine.c_str());
    if (VorDirectoryCreator::createDirectories(options.workDirectory) != 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(logger, log4cxx::Level::getError(), *error);
    }

    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options);
    int spawnError = errno;
    LOG4CXX_DEBUG(logger, "Spawned process id='" << pid << "'.");
    started_ = true;
    if (pid < 1) {
        LOG4CXX_DEBUG(logger, "Could not start '" << commandLine.c_str() << "': " << std::strerror(spawnError));
        reportFatal(logger, "startUpProcess", vor::messageText(traits_.spawnFailed));
        agentExit(LAUNCH_FAILED);
        return;
    }
    if (!manager->isRunning(pid)) {
        reportFatal(logger, "startUpProcess", vor::messageText(traits_.notRunning));
        agentExit(LAUNCH_FAILED);
        return;
    }
    ProcessInfoContainer::instance()->addProcessInfo(traits_.containerId, pid);
    pid_ = pid;
    afterStart();
    LOG4CXX_INFO(logger, vor::formatMessage(traits_.running, toString(pid)).c_str());
    announceStarted();
}

LaunchLumCommand::LaunchLumCommand(const ACE_CString& keloHome, int32_t libraryMode)
    : Command(keloHome), LaunchCommand(keloHome, libraryMode, LUM_TRAITS) {}

bool LaunchLumCommand::loadRecord(ACE_CString& hostName, ACE_CString& commandLine) {
    LumInfo info;
    if (info.load() != 0) return false;
    adminPort_ = info.adminPort;
    clientPort_ = info.clientPort;
    hostName = info.hostName;
    commandLine = info.commandLine;
    return true;
}

bool LaunchLumCommand::setEnvironment() {
    return putEnvironment("LUM_ADMIN_PORT", adminPort_) && putEnvironment("LUM_SDK_PORT", clientPort_);
}

bool LaunchLumCommand::checkCommandLine(const ACE_CString& commandLine) {
    if (commandLine.length() > 0) return true;
    reportFatal(loggerFor("LaunchLumCommand"), "Execute", vor::messageText(agent_msg::LUM_NO_COMMAND_LINE));
    return false;
}

LaunchBaxCommand::LaunchBaxCommand(const ACE_CString& keloHome, int32_t libraryMode)
    : Command(keloHome), LaunchCommand(keloHome, libraryMode, BAX_TRAITS) {}

bool LaunchBaxCommand::loadRecord(ACE_CString& hostName, ACE_CString& commandLine) {
    BaxInfo info;
    if (info.load() != 0) return false;
    port_ = info.port;
    hostName = info.hostName;
    commandLine = info.commandLine;
    return true;
}

bool LaunchBaxCommand::setEnvironment() { return putEnvironment("REPOSITORY_SERVICE_PORT", port_); }

LaunchGuiCommand::LaunchGuiCommand(const ACE_CString& keloHome, int32_t libraryMode)
    : Command(keloHome), LaunchCommand(keloHome, libraryMode, GUI_TRAITS) {}

bool LaunchGuiCommand::loadRecord(ACE_CString& hostName, ACE_CString& commandLine) {
    GUIInfo info;
    if (info.load() != 0) return false;
    port_ = info.port;
    hostName = info.hostName;
    commandLine = info.commandLine;
    return true;
}

bool LaunchGuiCommand::setEnvironment() { return putEnvironment("WEBGUI_SERVICE_PORT", port_); }

ACE_CString LaunchGuiCommand::workDirectory() const { return m_keloHome + "/gui/1.2/tomcat/bin"; }

SpawnMode LaunchGuiCommand::spawnMode() const { return SpawnMode::NoWindow; }

ACE_CString LaunchGuiCommand::resolveProgram(const ACE_CString& program) const {
    // The start script is looked for in the console's own folder first, as a
    // script run from there would be, then in PATH.
    if (program.find('/') == ACE_CString::npos) {
        ACE_CString local = workDirectory() + "/" + program;
        if (access(local.c_str(), X_OK) == 0) return local;
    }
    return LaunchCommand::resolveProgram(program);
}

void LaunchGuiCommand::afterStart() { consoleStart() = std::chrono::steady_clock::now(); }

void LaunchGuiCommand::announceStarted() { printMessage(vor::messageText(agent_msg::GUI_STARTING)); }
