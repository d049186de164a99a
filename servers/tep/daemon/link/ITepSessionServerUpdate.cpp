#include "servers/tep/daemon/link/ITepSessionServer.h"

#include "servers/tep/daemon/link/ServerRequest.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "common/logging/VorTraceDebugger.h"

// UpdateSession: the session's new common data, with its sequence number,
// for the broker of the service instance bound to the session.

using namespace tep::request;

namespace tep {

void ITepSessionServer::UpdateSession(Owned<ACE_CString> serviceId, uint32_t sessionId,
                                      Owned<ACE_Message_Block> commonData, Owned<uint32_t> updateInput) {
    static const char TRACE[] = "ITepSessionServer::UpdateSession()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (status != 0) logMarshalling(TRACE, "UpdateSession", status);
        if (status != 0 || !present(serviceId) || !commonData || !updateInput)
            TEP_RAISE(UPDATE_BAD_REQUEST, sessionArgument(sessionId));
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": UpdateSession serviceId=" << serviceId->c_str()
                                      << ", sessionId=" << sessionId << ", sequence=" << *updateInput);
        std::unique_ptr<Command> command = newCommand(Command::UpdateSession, sessionId);
        if (!command) TEP_RAISE(UPDATE_NO_MEMORY, sessionArgument(sessionId));
        command->commonData = commonData.release();
        command->updateSequence = *updateInput;
        if (!handOver(manager_, *serviceId, command)) TEP_RAISE(UPDATE_NOT_QUEUED, sessionArgument(sessionId));
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            const ACE_CString id = textOrEmpty(serviceId);
            const uint32_t sequence = updateInput ? *updateInput : 0;
            return results_->UpdateSessionResult(&error, &id, sessionId, &sequence);
        });
}

}  // namespace tep
