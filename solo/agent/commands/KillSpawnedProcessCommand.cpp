#include "solo/agent/commands/KillSpawnedProcessCommand.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "solo/agent/processes/ProcessManager.h"
#include "solo/agent/commands/Reply.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

namespace {
VOR_LOGGER(killSpawnedProcessCommandLogger, "agent.KillSpawnedProcessCommand")
}  // namespace

void KillSpawnedProcessCommand::Execute(const char* reply) {
    sendReply(connection_, reply);
    if (connection_) connection_->close();
}

void KillSpawnedProcessCommand::Execute() {
    ProcessInfoContainer* registry = ProcessInfoContainer::instance();
    Container* record = registry->getProcessContainer(containerId_);
    if (!record) {
        LOG4CXX_ERROR(killSpawnedProcessCommandLogger(), vor::formatMessage(agent_msg::NO_CONTAINER, containerId_).c_str());
        Execute("N");
        return;
    }
    const char* id = containerId_.c_str();
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = record->getPid();
    // The whole container goes: its process, its group and its descendants.
    // A process that ended by itself may have left members of its group running.
    LOG4CXX_DEBUG(killSpawnedProcessCommandLogger(), "Trying to terminate container '" << id << "' (process " << pid << ")....");
    const int result = manager->terminateTree(pid);
    manager->remove(pid);
    if (result == 0) {
        LOG4CXX_DEBUG(killSpawnedProcessCommandLogger(), "Terminated container '" << id << "' successfully.");
        Execute("Y");
    } else if (result == -1) {
        LOG4CXX_DEBUG(killSpawnedProcessCommandLogger(), "Process of container '" << id << "' was not running.");
        Execute("Y");
    } else {
        LOG4CXX_WARN(killSpawnedProcessCommandLogger(), vor::formatMessage(agent_msg::TERMINATE_FAILED, containerId_, toString(pid)).c_str());
        Execute("N");
    }
    registry->removeProcessInfo(containerId_);
}
