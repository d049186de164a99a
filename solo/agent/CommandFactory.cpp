#include "CommandFactory.h"

#include "AgentMessages.h"
#include "AgentSettings.h"
#include "KeloI18n.h"
#include "KillSpawnedProcessCommand.h"
#include "LaunchCommands.h"
#include "StartCommand.h"
#include "StatusCommand.h"
#include "VorLog.h"

#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <new>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("agent.CommandFactory");
    return instance;
}
}  // namespace

CommandFactory* CommandFactory::instance() {
    static CommandFactory factory;
    return &factory;
}

ACE_CString CommandFactory::getBufferFromSocket(ACE_SOCK_Stream& connection) {
    const AgentSettings& settings = agentSettings();
    // One deadline for the whole request and a cap on its length, so a silent
    // or endless client cannot hold the agent's only thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.requestTimeoutSeconds);
    ACE_CString text;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        ACE_Time_Value timeout(static_cast<time_t>(left.count() / 1000000),
                               static_cast<suseconds_t>(left.count() % 1000000));
        char byte = 0;
        if (connection.recv_n(&byte, 1, &timeout) != 1) break;
        if (byte == '\0') {
            LOG4CXX_DEBUG(logger(), "Received data is ='" << text.c_str() << "'.");
            return text;
        }
        if (static_cast<int32_t>(text.length()) >= settings.maxRequestLength) break;
        text += byte;
    }
    LOG4CXX_ERROR(logger(), vor::messageText(agent_msg::REQUEST_NOT_READ).c_str());
    return ACE_CString();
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

void CommandFactory::getCommand(ACE_SOCK_Stream* connection, const ACE_CString& keloHome, Ref<Command>& command) {
    VOR_LOG_ALL(logger(), "Enter CommandFactory::getCommand");
    ACE_CString text = getBufferFromSocket(*connection);
    if (text.length() == 0) {
        connection->close();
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
    LOG4CXX_DEBUG(logger(), "Parsed prefix1='" << word.c_str() << "'.");
    LOG4CXX_DEBUG(logger(), "Parsed prefix2='" << containerId.c_str() << "'.");

    if (word == "start") {
        command = new (std::nothrow) StartCommand(containerId, commandLine, connection, keloHome);
    } else if (word == "kill") {
        command = new (std::nothrow) KillSpawnedProcessCommand(containerId, connection);
    } else {
        LOG4CXX_ERROR(logger(), vor::formatMessage(agent_msg::UNKNOWN_COMMAND, word).c_str());
        connection->close();
        VOR_LOG_ALL(logger(), "Exit CommandFactory::getCommand return NULL command.");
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
