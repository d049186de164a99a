#include "servers/tep/daemon/service/BasicSiAdaptor.h"

#include "servers/tep/daemon/service/BrokerCommand.h"
#include "servers/tep/daemon/service/CommandResp.h"
#include "common/logging/ErrorLog.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "base/KeloI18n.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/service/IInstanceOwner.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/service/SiErrorEvents.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"

#include <new>
#include <string>

// The run-time error handling of the requests: what a step's status means
// for the instance, the workload, the operators and the replay log.

namespace tep {

namespace {

const int32_t MANAGER_COMPONENT = 10;
const int32_t MESSAGE_VERSION_MISMATCH = 40076;
const int32_t MESSAGE_REGISTER_TIMED_OUT = 40111;
const int32_t MESSAGE_RESTARTING = 40088;
// Last system errors of the endpoint that mean a wait ran out: the
// semaphore and the socket time-outs.
const int32_t SYSTEM_SEMAPHORE_TIMEOUT = 121;
const int32_t SYSTEM_SOCKET_TIMEOUT = 10060;

int32_t componentOf(int32_t status) { return (static_cast<uint32_t>(status) >> 24) & 0x3f; }
int32_t messageIdOf(int32_t status) { return static_cast<int32_t>(static_cast<uint32_t>(status) & 0xffffff); }
bool isFatal(int32_t status) { return (static_cast<uint32_t>(status) & 0x40000000u) != 0; }

ACE_CString basicSiAdaptorErrorsDecimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

// The thrown errors name the adaptor, not a source file.
[[noreturn]] void raiseAdaptorError(int32_t code, long line, const vor::ArgList& arguments) {
    vor::throwError(code, "", vor::location("TepBasicSiAdaptor", line), arguments);
}

// "<SI,WL>" as the log lines show a pair of actions.
std::string pairText(SiAction onSI, WorkloadAction onWorkload) {
    return "<" + std::string(actionToText(onSI).c_str()) + "," + resultToText(onWorkload).c_str() + ">";
}

void setActions(SiEventFacts& facts, SiAction onSI, WorkloadAction onWorkload) {
    facts.onSI = onSI;
    facts.onWorkload = onWorkload;
}

std::string serviceInfo(const ServiceProperty& property) {
    return std::string("Service Name <") + property.getServiceName().c_str() + ">, Service ID <" +
           property.getInstanceKey().c_str() + ">.";
}

}  // namespace

void BasicSiAdaptor::reformatError(int32_t status, CommandResp& response, ServiceProperty& property,
                                   IVorErrorInfo*& error, bool& alive) {
    const ServiceMethod method = response.method;
    if (method == METHOD_UNKNOWN) return;
    const std::string m = serviceMethodToText(method).c_str();
    const bool fatal = isFatal(status);
    const char* const name = "BasicSiAdaptor::reformatError(): ";
    const bool debug = log4cxx::Logger::isDebugEnabledFor(logger());
    if (alive) {
        if (componentOf(status) == MANAGER_COMPONENT && messageIdOf(status) != MESSAGE_VERSION_MISMATCH) {
            const int32_t systemError = handler_ ? handler_->getLastSystemError() : 0;
            if (systemError != 0 && systemError != SYSTEM_SEMAPHORE_TIMEOUT && systemError != SYSTEM_SOCKET_TIMEOUT) {
                // The connection broke: the process may have died.
                alive = isProcessAlive(1);
                LOG4CXX_DEBUG(logger(), name << name << "Try again to detect SI process exit. IsProcessAlive: <"
                                             << (alive ? 1 : 0) << ">.");
                response.action = property.getActionOnSIForServiceException(method, FAILURE_FAILURE, 0);
                response.result = property.getActionOnWorkloadForServiceException(method, FAILURE_FAILURE, 0);
                if (debug)
                    LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured actions for control code <0> on "
                                                    "failure exception are "
                                                 << pairText(response.action, response.result) << " in <" << m
                                                 << ">. " << serviceInfo(property));
            } else {
                response.action = property.getActionOnSIForServiceTimeout(method);
                response.result = property.getActionOnWorkloadForServiceTimeout(method);
                if (debug)
                    LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured actions for timeout are "
                                                 << pairText(response.action, response.result) << " in <" << m
                                                 << ">. " << serviceInfo(property));
                // A registration that never came keeps its own error.
                if (messageIdOf(status) != MESSAGE_REGISTER_TIMED_OUT) {
                    if (error) vor::logError(logger(), log4cxx::Level::getError(), *error);
                    delete error;
                    error = nullptr;
                    raiseAdaptorError(SI_CALL_TIMED_OUT, __LINE__, vor::ArgList{m.c_str()});
                }
            }
        } else if (messageIdOf(status) != MESSAGE_VERSION_MISMATCH && componentOf(status) != MANAGER_COMPONENT) {
            const ExceptionType type = fatal ? FAILURE_FATAL : FAILURE_FAILURE;
            const int32_t code = property.getControlCode();
            response.action = property.getActionOnSIForServiceException(method, type, code);
            response.result = property.getActionOnWorkloadForServiceException(method, type, code);
            if (debug)
                LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured actions for control code <" << code
                                             << "> are " << pairText(response.action, response.result) << " in <"
                                             << m << ">. " << serviceInfo(property));
        }
        if (alive) return;
    }
    if (terminated_.load()) return;
    if (!fatal) {
        if (error) vor::logError(logger(), log4cxx::Level::getError(), *error);
        delete error;
        error = nullptr;
        response.action = property.getActionOnSIForServiceExit(method);
        response.result = property.getActionOnWorkloadForServiceExit(method);
        if (debug)
            LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured actions for exit are "
                                         << pairText(response.action, response.result) << " in <" << m << ">. "
                                         << serviceInfo(property));
        raiseAdaptorError(SI_CALL_PROCESS_ENDED, __LINE__,
                          vor::ArgList{m.c_str(), basicSiAdaptorErrorsDecimal(exitStatus_.load()), ACE_CString()});
    }
    if (method == METHOD_REGISTER) {
        response.action = property.getActionOnSIForServiceExit(METHOD_REGISTER);
        response.result = property.getActionOnWorkloadForServiceExit(METHOD_REGISTER);
        if (debug)
            LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured action for exit are "
                                         << pairText(response.action, response.result) << " in <Register>. "
                                         << serviceInfo(property));
    }
}

int32_t BasicSiAdaptor::handleError(int32_t status, CommandResp& response, ServiceProperty& property, bool report,
                                    uint32_t taskId, uint32_t sessionId) {
    const char* const name = "BasicSiAdaptor::handleError(): ";
    const bool debug = log4cxx::Logger::isDebugEnabledFor(logger());
    bool alive = isProcessAlive(0);
    bool applyDebugAction = true;
    if (status < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (!report) {
            delete error;
        } else {
            try {
                reformatError(status, response, property, error, alive);
            } catch (VorException* exception) {
                status = vor::storeCaught(exception);
            } catch (const std::exception& exception) {
                status = vor::storeCaught(exception, VOR_LOCATION);
            } catch (...) {
                status = vor::storeCaughtUnknown(VOR_LOCATION);
            }
            if (IVorErrorInfo* replacing = vor::takeLastError()) {
                delete error;
                error = replacing;
            }
            // A failure always travels with an error object, so that it is
            // never taken for a success on its way up.
            if (error == nullptr) error = new (std::nothrow) VorErrorInfo(status, VOR_LOCATION, "", "", {});
            if (error) {
                if (error->getData() == nullptr) {
                    SyncVorMessageBlock empty;
                    error->setData(&empty);
                }
                applyDebugAction = error->getFlag();
            }
            response.setError(error);
            if (debug)
                LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The actions from BasicSiAdaptor to ServiceBroker are "
                                             << pairText(response.action, response.result) << ". Service info: "
                                             << serviceInfo(property));
            if (owner_) owner_->handleSiError(response);
        }
    }
    const ServiceMethod method = response.method;
    if (method != METHOD_UNKNOWN) {
        SiAction onSI = response.action;
        WorkloadAction onWorkload = response.result;
        // Only debug lines name the method: the text is made for them alone.
        const auto methodText = [method] { return std::string(serviceMethodToText(method).c_str()); };
        SiEventFacts facts;
        facts.processId = processId_.load();
        facts.sessionId = sessionId;
        facts.taskId = taskId;
        SerlMultiManager* recorder = SerlMultiManager::instance();
        const bool ranOut = status == SI_CALL_TIMED_OUT || status == SI_REGISTER_TIMED_OUT;
        if (alive && ranOut) {
            if (debug)
                LOG4CXX_DEBUG(logger(), name << "Service timeout occured for method " << methodText() << ", action is "
                                             << pairText(onSI, onWorkload) << ".");
            facts.number = property.getMethodTimeout(method);
            setActions(facts, onSI, onWorkload);
            raiseSiEvent(SiOutcome::Timeout, method, property, facts);
            recorder->notifyServiceEvent(
                ACE_CString(("timeout after " + std::to_string(property.getMethodTimeout(method)) + " seconds").c_str()),
                method, property, property.getDebugActionForServiceTimeout(method), applyDebugAction);
            LOG4CXX_DEBUG(logger(), name << "Terminating SI process");
            terminateProcess(property);
            alive = false;
        } else if (alive && status < 0 && componentOf(status) == MANAGER_COMPONENT) {
            LOG4CXX_DEBUG(logger(), name << "TEP Communications Error thrown: " << status << ". Restarting SI process.");
            onSI = SI_RESTART_SERVICE;
            terminateProcess(property);
            alive = false;
        } else if (alive) {
            const int32_t code = property.getControlCode();
            facts.number = code;
            if (status < 0) {
                if (onSI != SI_ACTION_UNKNOWN && debug)
                    LOG4CXX_DEBUG(logger(), name << "Service error occured for method " << methodText() << ", action is "
                                                 << pairText(onSI, onWorkload) << ".");
                const bool fatal = isFatal(status);
                setActions(facts, onSI, onWorkload);
                const bool quiet = (method == METHOD_CREATE_SERVICE || method == METHOD_SESSION_LEAVE) &&
                                   onSI == SI_KEEP_ALIVE;
                if (!quiet) raiseSiEvent(fatal ? SiOutcome::Fatal : SiOutcome::Failure, method, property, facts);
                recorder->notifyServiceEvent(
                    ACE_CString(((fatal ? "FatalException with control code " : "FailureException with control code ") +
                                 std::to_string(code)).c_str()),
                    method, property,
                    property.getDebugActionForServiceException(method, fatal ? FAILURE_FATAL : FAILURE_FAILURE, code),
                    applyDebugAction);
            } else {
                const ActionsPair configured = property.getActionsForServiceReturn(method, code);
                onSI = configured.actionOnSI;
                onWorkload = configured.actionOnWorkload;
                property.setLastActionOnSI(onSI);
                property.setLastActionOnWorkload(onWorkload);
                if (debug) {
                    LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The configured actions for control code <" << code
                                                 << "> are " << pairText(onSI, onWorkload) << " in <" << methodText()
                                                 << ">. Service info: " << serviceInfo(property));
                    LOG4CXX_DEBUG(logger(), name << "AppErrorHandling: The actions from BasicSiAdaptor to ServiceState "
                                                    "are "
                                                 << pairText(onSI, onWorkload) << " Service info: "
                                                 << serviceInfo(property));
                }
                if (onSI != SI_ACTION_UNKNOWN) {
                    if (debug)
                        LOG4CXX_DEBUG(logger(), name << "Service control action " << code << " occured for method " << methodText()
                                                     << ", action is " << pairText(onSI, onWorkload) << ".");
                    const bool routine =
                        ((method == METHOD_SESSION_ENTER || method == METHOD_INVOKE) && onSI == SI_KEEP_ALIVE &&
                         onWorkload == WORKLOAD_SUCCEED) ||
                        ((method == METHOD_CREATE_SERVICE || method == METHOD_SESSION_LEAVE) && onSI == SI_KEEP_ALIVE);
                    setActions(facts, onSI, onWorkload);
                    if (!routine) raiseSiEvent(SiOutcome::Return, method, property, facts);
                }
                // Every task returns here: the text and the lookup only where a replay log may follow.
                if (SerlMultiManager::mayWriteReplayLog(property))
                    recorder->notifyServiceEvent(
                        ACE_CString(("return with control code " + std::to_string(code)).c_str()), method, property,
                        property.getDebugActionForServiceReturn(method, code), applyDebugAction);
            }
            if (onSI == SI_BLOCK_HOST) {
                terminateProcess(property);
                return -1;
            }
        } else if (!terminated_.load() && processId_.load() > 0) {
            if (debug)
                LOG4CXX_DEBUG(logger(), name << "Service exit error occured for method " << methodText() << ", action is "
                                             << pairText(onSI, onWorkload) << ".");
            setActions(facts, onSI, onWorkload);
            raiseSiEvent(SiOutcome::Exit, method, property, facts);
            property.setSiProcessId(basicSiAdaptorErrorsDecimal(processId_.load()));
            recorder->notifyServiceEvent("exit", method, property, property.getDebugActionForServiceExit(method),
                                         applyDebugAction);
        } else if (!preExecOk_.load()) {
            // The process never started: its deployment failed.
            ACE_CString text;
            if (const IVorErrorInfo* error = response.error) {
                text = vor::formatMessageArgs(messageIdOf(error->getCode()), error->getArguments());
            }
            ACE_CString host = property.getHostName();
            if (host.length() == 0) host = TepEnvironment::instance().getHostName();
            raiseCatalogueEvent(EVENT_SERVICE_NOT_DEPLOYED, vor::ArgList{property.getApplicationName(), property.getServiceName(), host, text});
        }
        if (onSI == SI_RESTART_SERVICE) {
            // A process of an incompatible version would only be refused
            // again, without end: it is killed and reported, not started anew.
            if (componentOf(status) == MANAGER_COMPONENT && messageIdOf(status) == MESSAGE_VERSION_MISMATCH)
                LOG4CXX_DEBUG(logger(), name << "The service process's version is not compatible; not restarting.");
            else
                queueRestart(status, method, onWorkload, property);
        }
        if (onWorkload == WORKLOAD_RETRY && onSI == SI_KEEP_ALIVE && method == METHOD_SESSION_ENTER && status >= 0)
            queueUnbind(sessionId, property);
    }
    if (!alive) SerlMultiManager::instance()->removeSerlManager(property);
    return status >= 0 ? 0 : -1;
}

void BasicSiAdaptor::queueRestart(int32_t status, ServiceMethod method, WorkloadAction onWorkload,
                                  ServiceProperty& property) {
    if (owner_ && owner_->isShuttingDown()) return;
    LOG4CXX_INFO(logger(), "BasicSiAdaptor::handleError(): " << vor::messageText(MESSAGE_RESTARTING).c_str());
    Command* command = nullptr;
    if (method == METHOD_REGISTER || (method == METHOD_CREATE_SERVICE && status < 0)) {
        command = new (std::nothrow) Command(Command::AllocateService);
        if (command) {
            command->applicationName = new (std::nothrow) ACE_CString(property.getApplicationName());
            command->applicationVersion = new (std::nothrow) ACE_CString(property.getVersion());
            command->resourceType = new (std::nothrow) ACE_CString(property.getResource());
            command->serviceProfile = new (std::nothrow) ACE_CString(property.getServiceDefinition());
            if (!command->applicationName || !command->applicationVersion || !command->resourceType ||
                !command->serviceProfile) {
                delete command;
                command = nullptr;
            }
        }
    } else if (method == METHOD_INVOKE || (method == METHOD_SESSION_ENTER && onWorkload == WORKLOAD_SUCCEED)) {
        command = new (std::nothrow) Command(Command::RestartAndRebindService);
    } else {
        command = new (std::nothrow) Command(Command::RestartService);
    }
    if (command == nullptr) {
        LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::handleError(): Failed to restart SI process, no memory.");
        return;
    }
    if (owner_ == nullptr || owner_->queueCommand(property.getInstanceKey(), command) != 0) delete command;
}

void BasicSiAdaptor::queueUnbind(uint32_t sessionId, ServiceProperty& property) {
    LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::handleError(): The action on session is retry for the successful "
                            "onSessionEnter, so the service should be unbound firstly. Session ID: <"
                                << sessionId << ">, Service ID <" << property.getInstanceKey().c_str() << ">.");
    Command* command = new (std::nothrow) Command(Command::UnbindService, sessionId);
    if (command == nullptr) {
        LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::handleError(): Failed to unbind the service, no memory.");
        return;
    }
    if (owner_ == nullptr || owner_->queueCommand(property.getInstanceKey(), command) != 0) delete command;
}

}  // namespace tep
