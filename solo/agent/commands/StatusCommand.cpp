#include "solo/agent/commands/StatusCommand.h"

#include "solo/agent/processes/ProcessInfoContainer.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

void StatusCommand::Execute() {
    if (!connection_) return;
    if (ofContainer_) {
        const ACE_CString reply = ProcessInfoContainer::instance()->stateReply(containerId_);
        if (connection_->send_n(reply.c_str(), reply.length()) != static_cast<ssize_t>(reply.length()))
            LOG4CXX_WARN(log4cxx::Logger::getLogger("agent.StatusCommand"),
                         "The state of container '" << containerId_.c_str() << "' could not be sent.");
    }
    connection_->close();
}
