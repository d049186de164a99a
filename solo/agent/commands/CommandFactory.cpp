#include "solo/agent/commands/CommandFactory.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "solo/agent/commands/KillSpawnedProcessCommand.h"
#include "solo/agent/commands/LaunchCommands.h"
#include "solo/agent/commands/SendCommands.h"
#include "solo/agent/commands/ShutdownAgentCommand.h"
#include "solo/agent/commands/StartCommand.h"
#include "solo/agent/commands/StatusCommand.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

#include <new>

namespace {
VOR_LOGGER(commandFactoryLogger, "agent.CommandFactory")
}  // namespace

CommandFactory* CommandFactory::instance() {
    static CommandFactory factory;
    return &factory;
}

void CommandFactory::splitRequest(const ACE_CString& text, ACE_CString& word, ACE_CString& containerId,
                                  ACE_CString& commandLine) {
    size_t first = text.find(':');
    if (first == ACE_CString::npos) {
        word = containerId = commandLine = text;
        return;
    }
    word = text.substring(0, first);
    size_t second = text.find(':', first + 1);
    if (second == ACE_CString::npos) {
        containerId = text.substring(first + 1);
        commandLine = text;
        return;
    }
    containerId = text.substring(first + 1, second - first - 1);
    commandLine = text.substring(second + 1);
}

void CommandFactory::getCommand(const ACE_CString& text, ACE_SOCK_Stream* connection, const ACE_CString& keloHome,
                                Ref<Command>& command) {
    VOR_LOG_ALL(commandFactoryLogger(), "Enter CommandFactory::getCommand");
    if (text.length() == 0) {
        connection->close();
        return;
    }
    if (text == "Internal_ShutDown") {
        shutdownRequested_ = true;
        command = new (std::nothrow) ShutdownAgentCommand(connection, keloHome);
        return;
    }
    if (text == "status") {
        command = new (std::nothrow) StatusCommand(connection);
        return;
    }
    ACE_CString word;
    ACE_CString containerId;
    ACE_CString commandLine;
    splitRequest(text, word, containerId, commandLine);
    LOG4CXX_DEBUG(commandFactoryLogger(), "Parsed prefix1='" << word.c_str() << "'.");
    LOG4CXX_DEBUG(commandFactoryLogger(), "Parsed prefix2='" << containerId.c_str() << "'.");

    if (word == "start") {
        command = new (std::nothrow) StartCommand(containerId, commandLine, connection, keloHome);
    } else if (word == "kill") {
        command = new (std::nothrow) KillSpawnedProcessCommand(containerId, connection);
    } else if (word == "status") {
        command = new (std::nothrow) StatusCommand(containerId, connection);
    } else {
        LOG4CXX_ERROR(commandFactoryLogger(), vor::formatMessage(agent_msg::UNKNOWN_COMMAND, word).c_str());
        connection->close();
        VOR_LOG_ALL(commandFactoryLogger(), "Exit CommandFactory::getCommand return NULL command.");
    }
}

void CommandFactory::createDaemonCommand(const ACE_CString& keloHome, int32_t libraryMode,
                                         Ref<DaemonCommand>& command, int32_t kind) {
    switch (kind) {
    case LUM:
        command = new (std::nothrow) LaunchLumCommand(keloHome, libraryMode);
        break;
    case BAX:
        command = new (std::nothrow) LaunchBaxCommand(keloHome, libraryMode);
        break;
    case WEBGUI:
        command = new (std::nothrow) LaunchGuiCommand(keloHome, libraryMode);
        break;
    default:
        break;
    }
}

void CommandFactory::createSendStatusCommand(const ACE_CString& hostName, Ref<Command>& command) {
    command = new (std::nothrow) SendStatusCommand(hostName);
}

void CommandFactory::createShutdownCommand(int32_t port, Ref<Command>& command, const ACE_CString& scope,
                                           const ACE_CString& hostName) {
    if (scope == "local")
        command = new (std::nothrow) SendShutdownCommand(port);
    else if (hostName.length() == 0)
        command = new (std::nothrow) SendShutdownAllCommand();
    else
        command = new (std::nothrow) SendShutdownAllCommand(hostName);
}
