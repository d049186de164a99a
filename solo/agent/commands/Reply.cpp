#include "solo/agent/commands/Reply.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

void sendReply(ACE_SOCK_Stream* connection, const char* reply) {
    static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("agent.Reply");
    if (!connection || connection->send(reply, 1) != 1)
        LOG4CXX_ERROR(logger, vor::messageText(agent_msg::REPLY_NOT_SENT).c_str());
}
