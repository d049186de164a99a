#ifndef SERVERS_TEP_DAEMON_SERVERREQUEST_H
#define SERVERS_TEP_DAEMON_SERVERREQUEST_H

#include "servers/tep/daemon/service/BrokerCommand.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <memory>
#include <new>

// What every request of the ITepSession server shares (the server's source
// files only): its logger, the texts of its arguments and the hand-over of a
// command to the service manager.
namespace tep {
namespace request {

inline VOR_LOGGER_REF(logger, "tep.frontend.ITepSessionServer")

// A session id in error arguments: its value taken as a signed number.
inline ACE_CString sessionArgument(uint32_t sessionId) {
    return toString(static_cast<int>(static_cast<int32_t>(sessionId)));
}

template <class Holder>
bool present(const Holder& text) {
    return text && text->length() > 0;
}

template <class Holder>
ACE_CString textOrEmpty(const Holder& text) {
    return text ? *text : ACE_CString();
}

inline void logMarshalling(const char* trace, const char* method, int32_t status) {
    LOG4CXX_DEBUG(logger(), trace << ": " << method << " marshalling error: " << status);
}

// A new command, none when memory runs out.
inline std::unique_ptr<Command> newCommand(uint32_t kind, uint32_t sessionId = 0) {
    return std::unique_ptr<Command>(new (std::nothrow) Command(kind, sessionId));
}

// True when the service manager queued the command, which then belongs to
// its broker; otherwise the caller still holds it.
inline bool handOver(ServiceManager& manager, const ACE_CString& key, std::unique_ptr<Command>& command) {
    if (manager.handleOrkRequest(key, command.get()) != 0) return false;
    command.release();
    return true;
}

}  // namespace request
}  // namespace tep

#endif
