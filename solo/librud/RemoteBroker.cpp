#include "solo/librud/RemoteBroker.h"

#include "base/HostNames.h"

#include "solo/librud/RudLog.h"
#include "solo/librud/RudMessages.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {
VOR_LOGGER(remoteBrokerLogger, "rud.api.stub.RemoteBroker")

// ACE reports a connect that ran out of its limit as ETIME.
std::string failureText(int error) {
    if (error == ETIME || error == ETIMEDOUT) return "connection timed out";
    return std::strerror(error);
}
}

const ACE_Time_Value RemoteBroker::connectTimeLimit(30);
const ACE_Time_Value RemoteBroker::replyTimeLimit(60);

RemoteBroker::RemoteBroker(const std::string& hostName, int32_t port, const ACE_Time_Value& replyLimit,
                           const ACE_Time_Value& connectLimit)
    : hostName_(hostName), port_(port), resolved_(false), replyLimit_(replyLimit), connectLimit_(connectLimit),
      failureLevel_(log4cxx::Level::getError()) {
    // The agent of this host may listen on the loopback address only, and the
    // host's own name can resolve elsewhere (127.0.1.1 on a stock install).
    const char* target = isLocalHost(hostName_.c_str()) ? "127.0.0.1" : hostName_.c_str();
    if (port_ != 0) resolved_ = address_.set(static_cast<u_short>(port_), target, 1, AF_INET) == 0;
}

RemoteBroker::~RemoteBroker() {
    if (stream_.get_handle() != ACE_INVALID_HANDLE) stream_.close();
}

int RemoteBroker::connectToServer() {
    const char* method = "RemoteBroker::connectToServer";
    if (port_ == 0) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_PORT_ZERO);
        return -1;
    }
    LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Starting connect to host='" << hostName_ << "', portNumber='" << port_
                                 << "'....");
    // Opened close-on-exec before connecting, so no process started
    // meanwhile inherits it.
    bool connected = resolved_ && stream_.open(SOCK_STREAM | SOCK_CLOEXEC, AF_INET, 0, 0) == 0 &&
                     connector_.connect(stream_, address_, &connectLimit_) == 0;
    connectFailure_ = connected ? "" : resolved_ ? failureText(errno) : "host name not resolved";
    if (!connected) {
        if (stream_.get_handle() != ACE_INVALID_HANDLE) stream_.close();
        rud::logMessage(remoteBrokerLogger(), failureLevel_, method, rud::MSG_AGENT_CONNECT_FAILED, hostName_.c_str(),
                        toString(port_));
        return -2;
    }
    LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Connected to host='" << hostName_ << "', portNumber='" << port_ << "'.");
    return 0;
}

int RemoteBroker::sendToServer(const std::string& command, const std::string& verb) {
    const char* method = "RemoteBroker::sendToServer";
    if (port_ == 0) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_PORT_ZERO);
        return -1;
    }
    LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Trying to send data to localagent....");
    if (!sendCommand(command, method)) return -2;
    VOR_LOG_ALL(remoteBrokerLogger(), method << " Successed to sent data to socket. Send m_dataBuffer='" << command << "'.");
    LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Try to read response from localagent....");
    char reply = 0;
    if (stream_.recv_n(&reply, 1, &replyLimit_) != 1) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_NO_REPLY);
        close();
        return -3;
    }
    LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Received buffer from remote host. result='" << reply << "'.");
    close();
    if (reply == 'Y' || reply == 'y') {
        LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Received success from remote host. result='" << reply
                                     << "'. Exit from function.");
        return 0;
    }
    if (verb == "kill") {
        LOG4CXX_DEBUG(remoteBrokerLogger(), method << " Received failer to shutdown process on host='" << hostName_
                                     << "'. Possible  reason is container shut down gracefully.");
        return 0;
    }
    rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_REFUSED, hostName_.c_str(),
                    command.c_str());
    return -4;
}

bool RemoteBroker::sendCommand(const std::string& command, const char* method) {
    // The text and its NUL; MSG_NOSIGNAL: a closed peer is an error here,
    // not a signal to the process.
    const size_t length = command.size() + 1;
    if (stream_.send_n(command.c_str(), length, MSG_NOSIGNAL, &replyLimit_) == static_cast<ssize_t>(length))
        return true;
    rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_SEND_FAILED, command.c_str());
    close();
    return false;
}

int RemoteBroker::askServer(const std::string& command, std::string& reply) {
    const char* method = "RemoteBroker::askServer";
    if (port_ == 0) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_PORT_ZERO);
        return -1;
    }
    if (!sendCommand(command, method)) return -2;
    reply.clear();
    char buffer[16];
    for (ssize_t got = 0; reply.size() < sizeof(buffer) - 1;) {
        got = stream_.recv(buffer, sizeof(buffer) - 1 - reply.size(), &replyLimit_);
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    close();
    if (reply.empty()) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_NO_REPLY);
        return -3;
    }
    return 0;
}

int RemoteBroker::notifyServer(const std::string& command) {
    const char* method = "RemoteBroker::notifyServer";
    if (port_ == 0) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_PORT_ZERO);
        return -1;
    }
    if (!sendCommand(command, method)) return -2;
    close();
    return 0;
}

int RemoteBroker::close() {
    if (stream_.close() != 0) {
        rud::logMessage(remoteBrokerLogger(), log4cxx::Level::getError(), "RemoteBroker::close", rud::MSG_AGENT_CLOSE_FAILED,
                        hostName_.c_str());
        return -1;
    }
    LOG4CXX_DEBUG(remoteBrokerLogger(), "Exit RemoteBroker::close() : successeded close socket. Exit from function.");
    return 0;
}
