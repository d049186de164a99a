#ifndef SERVERS_TEP_DAEMON_IINSTANCEOWNER_H
#define SERVERS_TEP_DAEMON_IINSTANCEOWNER_H

#include <ace/SString.h>

#include <cstdint>

// What a service process's adaptor asks of the service instance that owns
// it (its broker): the adaptor reports failures it finds on its own and
// queues the commands its error handling decides on, without knowing the
// broker or the registry above it.
namespace tep {

class Command;
class CommandResp;

class IInstanceOwner {
public:
    virtual ~IInstanceOwner() = default;

    // A failure of the service process the adaptor found on its own; what
    // the instance's failure handling returns.
    virtual int32_t handleSiError(CommandResp& result) = 0;
    // Queues a command for the instance of the key (a restart, an unbind):
    // 0, the command is taken; otherwise the caller keeps it.
    virtual int32_t queueCommand(const ACE_CString& key, Command* command) = 0;
    // True once the instance manager is shutting down: nothing is restarted.
    virtual bool isShuttingDown() const = 0;
};

}  // namespace tep

#endif
