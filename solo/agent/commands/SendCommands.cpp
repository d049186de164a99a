#include "solo/agent/commands/SendCommands.h"

#include "solo/agent/support/AgentConnection.h"
#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "base/KeloI18n.h"
#include "solo/agent/support/RudResourceConf.h"
#include "base/TextUtil.h"
#include "base/VorUtil.h"

#include <log4cxx/logger.h>

namespace {
const char* const STATUS_REQUEST = "status";
const char* const SHUTDOWN_REQUEST = "Internal_ShutDown";

log4cxx::LoggerPtr sendLoggerFor(const char* name) { return log4cxx::Logger::getLogger(name); }

ACE_CString notSentText(const ACE_CString& host, int32_t port) {
    return vor::formatMessage(agent_msg::REQUEST_NOT_SENT, host, toString(port));
}
}  // namespace

void SendStatusCommand::Execute() {
    static log4cxx::LoggerPtr logger = sendLoggerFor("agent.SendStatusCommand");
    const RudResourceConf::HostTable hosts = RudResourceConf::instance()->getHostTable();
    auto line = hosts.find(hostName_);
    if (line == hosts.end()) return;
    const int32_t port = line->second.getPort();
    LOG4CXX_DEBUG(logger, "Try to get status '" << hostName_.c_str() << ":" << port << "'");
    if (!sendAgentRequest(hostName_, port, STATUS_REQUEST)) {
        LOG4CXX_DEBUG(logger, notSentText(hostName_, port).c_str());
        return;
    }
    status_ = true;
    LOG4CXX_DEBUG(logger, "Successfully send status message to '" << hostName_.c_str() << ":" << port << "'");
}

void SendShutdownCommand::Execute() {
    static log4cxx::LoggerPtr logger = sendLoggerFor("agent.SendShutdownCommand");
    const ACE_CString host = vor::getHostName();
    if (!sendAgentRequest(host, port_, SHUTDOWN_REQUEST)) {
        // The reason (no agent at that address) is printed before the outcome.
        ACE_CString reason = notSentText(host, port_);
        LOG4CXX_ERROR(logger, reason.c_str());
        printError(reason);
        printError(vor::messageText(agent_msg::LOCAL_STOP_NOT_SENT));
        return;
    }
    sent_ = true;
    LOG4CXX_DEBUG(logger, "Successfully send shutdown message to '" << host.c_str() << ":" << port_ << "'");
    printError(vor::messageText(agent_msg::LOCAL_STOP_SENT));
}

bool SendShutdownAllCommand::sendShutdown(const ACE_CString& host, int32_t port, bool report) {
    static log4cxx::LoggerPtr logger = sendLoggerFor("agent.SendShutdownAllCommand");
    if (!sendAgentRequest(host, port, SHUTDOWN_REQUEST)) {
        if (report) {
            ACE_CString text = notSentText(host, port);
            LOG4CXX_ERROR(logger, text.c_str());
            printError(text);
        }
        return false;
    }
    LOG4CXX_DEBUG(logger, "Successfully send shutdown message to '" << host.c_str() << ":" << port << "'");
    return true;
}

void SendShutdownAllCommand::Execute() {
    const bool everyHost = hostName_.length() == 0;
    bool failed = false;
    for (const auto& line : RudResourceConf::instance()->getHostTable()) {
        const RudHostInfo& host = line.second;
        if (!everyHost && host.getHost() != hostName_) continue;
        if (!sendShutdown(host.getHost(), host.getPort(), everyHost)) {
            result_ = false;
            failed = true;
        }
        if (!everyHost) break;
    }
    if (!failed) printError(vor::messageText(agent_msg::STOP_REQUESTS_SENT));
}
