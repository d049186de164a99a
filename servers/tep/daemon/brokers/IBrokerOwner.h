#ifndef SERVERS_TEP_DAEMON_IBROKEROWNER_H
#define SERVERS_TEP_DAEMON_IBROKEROWNER_H

#include <ace/SString.h>

#include <cstdint>

// What a service broker asks of the registry that made it, handed to it in
// its constructor: the sink of its results (on to the manager link), the
// queue of commands by instance key, the shutdown flag and the process's
// timers.
namespace tep {

class Command;
class CommandResp;
class EventHandler;

class IBrokerOwner {
public:
    virtual ~IBrokerOwner() = default;

    // A completed result; what the link returned for it, or for a group
    // result the group state (1 sent, 0 not complete, -1 failure).
    virtual int32_t handleSiResponse(CommandResp& result) = 0;
    // A failed result; as handleSiResponse.
    virtual int32_t handleSiError(CommandResp& result) = 0;
    // 0: the broker of the key queued the command and owns it; otherwise
    // the caller keeps it.
    virtual int32_t handleOrkRequest(const ACE_CString& key, Command* command) = 0;
    virtual bool isShuttingDown() const = 0;
    // The one-shot timers of the process reactor.
    virtual EventHandler& getEventHandler() = 0;
};

}  // namespace tep

#endif
