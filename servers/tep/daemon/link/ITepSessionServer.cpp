/*
 * Receives the session manager's requests and turns the valid ones into commands for the service
 * manager. Each queued request follows one path: read the marshalling state, check the arguments
 * inside a guarded block, build a command, move the payload into it and hand it over. An error
 * raised on the way gives a negative code, and answerFailure then sends the request's own result
 * call with that error. Once a command is queued, nothing is answered here. The receiving side
 * ends in complete, which remembers the last call's name and shuts the manager down when the
 * channel fails.
 */
#include "servers/tep/daemon/link/ITepSessionServer.h"

#include "common/logging/ErrorLog.h"
#include "common/logging/Logging.h"
#include "servers/tep/daemon/link/ServerRequest.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "common/logging/VorTraceDebugger.h"

#include <strings.h>

// The server object, its failure answer, the service requests (allocation,
// release, bind and unbind) and the requests that are never answered. Group
// allocation, the task requests and the session update have files of their own.

using namespace tep::request;

namespace tep {

ITepSessionServer::ITepSessionServer(ITepSessionRespClient* results, ServiceManager& manager)
    : results_(results), manager_(manager) {
    // Counted so that a request still running when the link lets the sender
    // go can answer through it.
    if (results_) results_->reference();
}

// Gives back the one reference taken in the constructor; the sender may go away with it if no one
// else holds one.
ITepSessionServer::~ITepSessionServer() {
    if (results_) results_->release();
}

void ITepSessionServer::complete(int32_t error, tranzo::Call* call) {
    if (error == 0) {
        // The block ends the lock before the call is passed on, so the lock is not held while the
        // request is being handled.
        if (call) {
            std::lock_guard<tranzo::FutexMutex> guard(lastCallLock_);
            lastCall_ = call->getName();
        }
        ITepSession::CallCompletionImp::complete(error, call);
        return;
    }
    // Only the log entry depends on this test; the call is deleted and shutdown is called in
    // either case.
    if (!manager_.isStopping()) {
        ACE_CString name;
        if (call) {
            name = call->getName();
        } else {
            // An ended channel brings no call, so the stored name stands in. Example: complete(0,
            // call X) followed by complete(-3, null) logs X with -3 and then calls shutdown(-3).
            std::lock_guard<tranzo::FutexMutex> guard(lastCallLock_);
            name = lastCall_;
        }
        const VorErrorInfo failure(LINK_RECEIVE_FAILED, VOR_LOCATION, "", "", {name, toString(error)});
        vor::logError(tep::request::logger(), log4cxx::Level::getError(), failure);
    }
    // On this path the call is not passed to the base class, so it has to be deleted here;
    // deleting null does nothing.
    delete call;
    manager_.shutdown(error);
}

void ITepSessionServer::answerFailure(const std::function<int32_t(const IVorErrorInfo& error)>& send) {
    // Taking the error removes it from the thread and makes this function its owner, so the second
    // take below can only find an error raised by the sending itself.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) {
        // Logged before the send, so the cause is on record even if the answer never gets out.
        vor::logError(tep::request::logger(), log4cxx::Level::getError(), *error);
    } else {
        // A failure that left no error behind must not reach the session
        // manager as a success (code 0 travels as none).
        error.reset(new VorErrorInfo(vor::UNKNOWN_EXCEPTION, VOR_LOCATION, "", "", {}));
    }
    // The send has a guard of its own, so a failure while answering ends in a log entry. Example:
    // send returns -2, ANSWER_NOT_SENT is raised with "-2", the code is negative and the error is
    // logged; the answer is not tried again.
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        const int32_t sent = send(*error);
        if (sent < 0) TEP_RAISE(ANSWER_NOT_SENT, toString(sent));
        return 0;
    });
    if (code < 0) {
        std::unique_ptr<IVorErrorInfo> notSent(vor::takeLastError());
        if (notSent) vor::logError(tep::request::logger(), log4cxx::Level::getError(), *notSent);
    }
}

void ITepSessionServer::Deregister(int16_t opCode) {
    static const char TRACE[] = "ITepSessionServer::Deregister()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": Deregister opCode=" << opCode);
    // A bad marshalling state is only logged: the shutdown needs no argument of the call and goes
    // ahead with 0, a normal end.
    const int32_t status = getState();
    if (status != 0) logMarshalling(TRACE, "Deregister", status);
    manager_.shutdown(0);
}

void ITepSessionServer::AllocateService(Owned<ACE_CString> applicationName, Owned<ACE_CString> applicationVersion,
                                        Owned<ACE_CString> serviceProfile, Owned<ACE_CString> resourceType) {
    static const char TRACE[] = "ITepSessionServer::AllocateService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    // Nonzero means that the arguments did not arrive whole. It is tested before any of them is
    // used, since they may be missing.
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (status != 0) {
            logMarshalling(TRACE, "AllocateService", status);
            TEP_RAISE(ALLOCATE_BAD_REQUEST);
        }
        // Only absent texts are refused; an empty one passes this check and goes into the command.
        if (!applicationName || !applicationVersion || !serviceProfile || !resourceType)
            TEP_RAISE(ALLOCATE_BAD_REQUEST);
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": AllocateService <" << applicationName->c_str() << "> version= <"
                                      << applicationVersion->c_str() << "> resource= <" << resourceType->c_str()
                                      << "> profile=" << serviceProfile->c_str());
        std::unique_ptr<Command> command = newCommand(Command::AllocateService);
        if (!command) TEP_RAISE(ALLOCATE_NOT_BUILT);
        // The texts are released only once a command exists to take them; until then the
        // parameters own them and free them on an early failure. Afterwards the parameters are
        // null and must not be read.
        command->applicationName = applicationName.release();
        command->applicationVersion = applicationVersion.release();
        command->resourceType = resourceType.release();
        command->serviceProfile = serviceProfile.release();
        // An allocation addresses no existing instance, so no service id is given, unlike bind and
        // unbind.
        if (!handOver(manager_, ACE_CString(), command)) TEP_RAISE(ALLOCATE_NOT_QUEUED);
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            // The result call has a fixed set of fields; on failure only the error says anything,
            // and the rest go out empty.
            const ACE_CString none;
            const VorActionsInfo noActions;
            return results_->AllocateServiceResult(&error, &none, &none, &noActions);
        });
}

void ITepSessionServer::DeallocateService(Owned<ACE_CString> serviceId) {
    static const char TRACE[] = "ITepSessionServer::DeallocateService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    // The result is not kept because the block has no successful end: a malformed request raises
    // DEALLOCATE_BAD_REQUEST and a well-formed one DEALLOCATE_UNSUPPORTED. The answer below is
    // therefore sent every time, and nothing is queued.
    VOR_GUARDED([&]() -> int32_t {
        if (status != 0) {
            logMarshalling(TRACE, "DeallocateService", status);
            TEP_RAISE(DEALLOCATE_BAD_REQUEST);
        }
        if (!present(serviceId)) TEP_RAISE(DEALLOCATE_BAD_REQUEST);
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": DeallocateService serviceId=" << serviceId->c_str());
        // Service instances are released by the instance manager alone.
        TEP_RAISE(DEALLOCATE_UNSUPPORTED);
    });
    answerFailure([&](const IVorErrorInfo& error) {
        // The id may be the very argument that was missing, so it must not be dereferenced
        // directly.
        const ACE_CString id = textOrEmpty(serviceId);
        return results_->DeallocateServiceResult(&error, &id);
    });
}

void ITepSessionServer::BindService(Owned<ACE_CString> serviceId, uint32_t sessionId,
                                    Owned<ACE_Message_Block> commonData) {
    static const char TRACE[] = "ITepSessionServer::BindService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (status != 0) {
            logMarshalling(TRACE, "BindService", status);
            // The error names the session as signed decimal text, so id 4294967295 reads "-1"
            // there, while the result call carries the unsigned number.
            TEP_RAISE(BIND_BAD_REQUEST, sessionArgument(sessionId));
        }
        if (!present(serviceId) || !commonData) TEP_RAISE(BIND_BAD_REQUEST, sessionArgument(sessionId));
        // total_length adds up the whole chain of message blocks, not just the first.
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": BindService serviceId=" << serviceId->c_str() << " sessionId=" << sessionId
                                      << " commonDataLen=" << commonData->total_length());
        std::unique_ptr<Command> command = newCommand(Command::BindService, sessionId);
        if (!command) TEP_RAISE(BIND_NO_MEMORY, sessionArgument(sessionId));
        // Moved only after the null check on the command. The service id is not moved: handOver
        // needs it to address the instance, and a failure answer repeats it.
        command->commonData = commonData.release();
        if (!handOver(manager_, *serviceId, command)) TEP_RAISE(BIND_NOT_QUEUED, sessionArgument(sessionId));
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            const ACE_CString id = textOrEmpty(serviceId);
            const VorActionsInfo noActions;
            return results_->BindServiceResult(&error, &id, sessionId, &noActions);
        });
}

// Works like BindService without a payload: the command holds the session id, and the service id
// only selects the instance.
void ITepSessionServer::UnbindService(Owned<ACE_CString> serviceId, uint32_t sessionId) {
    static const char TRACE[] = "ITepSessionServer::UnbindService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (status != 0) {
            logMarshalling(TRACE, "UnbindService", status);
            TEP_RAISE(UNBIND_BAD_REQUEST, sessionArgument(sessionId));
        }
        if (!present(serviceId)) TEP_RAISE(UNBIND_BAD_REQUEST, sessionArgument(sessionId));
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": UnbindService serviceId=" << serviceId->c_str()
                                      << " sessionId=" << sessionId);
        std::unique_ptr<Command> command = newCommand(Command::UnbindService, sessionId);
        if (!command) TEP_RAISE(UNBIND_NO_MEMORY, sessionArgument(sessionId));
        if (!handOver(manager_, *serviceId, command)) TEP_RAISE(UNBIND_NOT_QUEUED, sessionArgument(sessionId));
        return 0;
    });
    // Reached with a negative code for a bad request, a missing command or a failed hand-over; a
    // queued unbind returns without an answer from here.
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            const ACE_CString id = textOrEmpty(serviceId);
            const VorActionsInfo noActions;
            return results_->UnbindServiceResult(&error, &id, sessionId, &noActions);
        });
}

void ITepSessionServer::NotifyService(Owned<ACE_CString>, uint32_t, Owned<ACE_CString>) {
    static const char TRACE[] = "ITepSessionServer::NotifyService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    if (status != 0) logMarshalling(TRACE, "NotifyService", status);
    LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": Not Implemented");
}

void ITepSessionServer::KeepAlive(uint32_t number) {
    // Answered here, on the messaging thread, whatever the services are doing:
    // the answer only says that this process and its link are alive.
    const int32_t status = getState();
    // The number itself may not have arrived, so there is nothing reliable to send back and no
    // answer goes out.
    if (status != 0) {
        logMarshalling("ITepSessionServer::KeepAlive()", "KeepAlive", status);
        return;
    }
    // Without a sender the result is -1 and takes the same path as a failed send: a debug line,
    // with no error raised and no shutdown from here.
    const int32_t sent = results_ ? results_->KeepAliveResult(number) : -1;
    if (sent < 0)
        LOG4CXX_DEBUG(tep::request::logger(), "ITepSessionServer::KeepAlive(): the answer to keep-alive " << number
                                                  << " was not sent (" << sent << ")");
}

void ITepSessionServer::setLogLevel(Owned<ACE_CString> loggerName, int32_t level) {
    static const char TRACE[] = "ITepSessionServer::setLogLevel()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    // A call that brought no logger name changes nothing.
    if (!loggerName) {
        LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": no logger name, nothing changed");
        return;
    }
    // The comparison ignores case, so "TEP_ALL" also sets every logger; any other text is taken as
    // the name of a single logger.
    if (strcasecmp(loggerName->c_str(), "tep_all") == 0)
        vor::setAllLogLevels(level);
    else
        vor::setLogLevel(*loggerName, level);
    LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": logger Name='" << loggerName->c_str() << "' setting Level = '"
                                  << vor::levelText(level).c_str() << "'");
}

}  // namespace tep
