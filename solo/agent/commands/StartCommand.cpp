#include "solo/agent/commands/StartCommand.h"

#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/commands/CommandLine.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "solo/agent/processes/ProcessManager.h"
#include "solo/agent/commands/Reply.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
VOR_LOGGER(startCommandLogger, "agent.StartCommand")
}  // namespace

StartCommand::StartCommand(const ACE_CString& containerId, const ACE_CString& commandLine,
                           ACE_SOCK_Stream* connection, const ACE_CString& keloHome)
    : Command(keloHome), containerId_(containerId), connection_(connection) {
    ACE_CString stripped;
    stripKeloFromCommand(commandLine, stripped);
    std::vector<ACE_CString> unresolved;
    substituteVariables(stripped, commandLine_, unresolved);
}

StartCommand::~StartCommand() {
    if (connection_) connection_->close();
}

ACE_CString StartCommand::getCmdFile(const ACE_CString& commandLine, ACE_CString& rest) {
    ACE_CString program;
    bool quoted = false;
    size_t i = 0;
    for (; i < commandLine.length(); ++i) {
        char c = commandLine[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) break;
        program += c;
    }
    rest = i < commandLine.length() ? commandLine.substring(i) : ACE_CString();
    return program;
}

bool StartCommand::checkExecExist() {
    ACE_CString rest;
    // No ".exe" is appended on this platform: programs run as named. A program
    // without a path is taken from the agent's current directory, as checked.
    program_ = pathUnder(currentDirectory(), getCmdFile(commandLine_, rest));
    if (access(program_.c_str(), F_OK) != 0) {
        LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::PROGRAM_MISSING, commandLine_).c_str());
        Execute("N");
        return false;
    }
    if (access(program_.c_str(), X_OK) == 0) return true;
    LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::PROGRAM_NOT_RUNNABLE, commandLine_).c_str());
    Execute("N");
    return false;
}

void StartCommand::Execute(const char* reply) { sendReply(connection_, reply); }

void StartCommand::Execute() {
    ProcessInfoContainer* registry = ProcessInfoContainer::instance();
    // A container without an id could never be killed.
    if (containerId_.length() == 0) {
        LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::NO_CONTAINER_ID, commandLine_).c_str());
        Execute("N");
        return;
    }
    // A second process under a recorded id could never be killed: refuse it.
    if (registry->contains(containerId_)) {
        LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::CONTAINER_ID_IN_USE, containerId_).c_str());
        Execute("N");
        return;
    }
    if (!checkExecExist()) return;

    ProcessOptions options;
    options.argv = splitCommandLine(commandLine_);
    if (options.argv.empty()) options.argv.push_back(program_);
    options.argv[0] = program_;
    options.workDirectory = m_keloHome + "/work";
    options.mode = SpawnMode::Detached;
    if (VorDirectoryCreator::createDirectories(options.workDirectory) != 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(startCommandLogger(), log4cxx::Level::getError(), *error);
    }

    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options);
    if (pid < 0) {
        LOG4CXX_DEBUG(startCommandLogger(),
                      "Container '" << containerId_.c_str() << "' was not started: " << std::strerror(errno));
        LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::PROGRAM_NOT_RUNNABLE, commandLine_).c_str());
        Execute("N");
        return;
    }
    if (manager->isRunning(pid)) {
        LOG4CXX_DEBUG(startCommandLogger(), "Started container '" << containerId_.c_str() << "' as process " << pid << ".");
        Execute("Y");
        registry->addProcessInfo(containerId_, pid);
        return;
    }
    LOG4CXX_ERROR(startCommandLogger(), vor::formatMessage(agent_msg::PROCESS_ENDED_AT_START, commandLine_).c_str());
    Execute("N");
    manager->remove(pid);
}
