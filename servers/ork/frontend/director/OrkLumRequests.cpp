// The director's requests as the connector handles them: the three
// queries through the request queue, and the direct requests, each
// answered through the current director link with its answer call or its
// failure call carrying the thread's last error.
#include "servers/ork/frontend/director/OrkLumConnector.h"

#include "servers/ork/arm/ARMManager.h"
#include "interfaces/director/AppOutput.h"
#include "profile/ApplicationProfile.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/admin/OrkAdminManager.h"
#include "servers/ork/frontend/director/OrkAdminTask.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "interfaces/director/TaskTerminateResult.h"
#include "base/VorAssert.h"
#include "profile/VorDataRemover.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <new>

namespace {

// The accessor names the logger after the connector, so these lines are logged under
// ork.OrkLumConnector, the same logger name whichever request they come from.
VOR_LOGGER_REF(orkLumRequestsLogger, "ork.OrkLumConnector")

// The thread's last error, taken; a failure that left none is reported
// under its own code.
std::unique_ptr<IVorErrorInfo> lastErrorOr(int32_t code) {
    // Taking the error hands the object over to the caller, here to the unique_ptr, which frees it
    // once the failure answer has been sent.
    IVorErrorInfo* error = vor::takeLastError();
    // The result is never null, so the failure calls can pass error.get() unchecked. A request
    // that returned -5 and left no error is answered with an error of code -5 and empty texts.
    if (error == nullptr) error = new VorErrorInfo(code, VOR_LOCATION, "", "", {});
    return std::unique_ptr<IVorErrorInfo>(error);
}

// The send runs while the argument is evaluated, so by the time this is entered the attempt is
// over. A failed send only leaves a debug line: nothing is repeated and the request's handler is
// not told. Without a link the logged result is -9.
void logSend(const char* call, int result) {
    if (result != 0) LOG4CXX_DEBUG(orkLumRequestsLogger(), "OrkLumConnector : " << call << " could not be sent: " << result);
}

}  // namespace

// The kind is set before the record is queued, because the request thread may pick it up at once.
// The caller must not touch the task after this call.
void OrkLumConnector::notifyGetAppInfoQueue(AdminTask* task) {
    task->kind = AdminTask::KELO_GETAPPINFO;
    enqueue(task);
}

void OrkLumConnector::notifyGetSessionInfoQueue(AdminTask* task) {
    task->kind = AdminTask::KELO_GETSESSIONINFO;
    enqueue(task);
}

void OrkLumConnector::notifyGetTaskInfoQueue(AdminTask* task) {
    task->kind = AdminTask::KELO_GETTASKINFO;
    enqueue(task);
}

// Runs on the request thread with a queued record. Only a negative result selects the failure
// call; zero and positive results both count as success.
void OrkLumConnector::notifyGetAppInfo(AdminTask& task) {
    AppOutput info;
    // The name is optional in the record; a missing one is passed on as an empty string.
    const ACE_CString appName = task.appName ? *task.appName : ACE_CString();
    const int32_t result = m_parts.admin.getAppInfo(appName, info);
    if (result < 0) {
        // The error is fetched before the send, on the thread that ran the query, since it is kept
        // per thread and the send may leave one of its own.
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        // The lambda captures by reference. That holds because send returns the call's result, so
        // the call has ended before error and the other locals go.
        logSend("getAppInfoRespFailed", send([&](IOrkRegisterClient& c) {
                    return c.getAppInfoRespFailed(task.callBack.get(), task.clientId, task.orkId, error.get());
                }));
        return;
    }
    logSend("getAppInfoResp", send([&](IOrkRegisterClient& c) {
                return c.getAppInfoResp(task.callBack.get(), task.clientId, task.orkId, &info);
            }));
}

// Works like the application query, but the administration manager fills a count and an XML text.
// task.cap goes to it unchanged, and both outputs are sent only when the result is not negative.
void OrkLumConnector::notifyGetSessionInfo(AdminTask& task) {
    int32_t count = 0;
    ACE_CString xml;
    const ACE_CString query = task.query ? *task.query : ACE_CString();
    const int32_t result = m_parts.admin.getSessionInfo(query, task.cap, count, xml);
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("getSessionInfoRespFailed", send([&](IOrkRegisterClient& c) {
                    return c.getSessionInfoRespFailed(task.callBack.get(), task.clientId, task.orkId, error.get());
                }));
        return;
    }
    logSend("getSessionInfoResp", send([&](IOrkRegisterClient& c) {
                return c.getSessionInfoResp(task.callBack.get(), task.clientId, task.orkId,
                                            static_cast<uint32_t>(count), xml);
            }));
}

// Takes the same path as the session query, with the task query and its own pair of answer calls,
// so a change to one usually belongs in the other as well.
void OrkLumConnector::notifyGetTaskInfo(AdminTask& task) {
    int32_t count = 0;
    ACE_CString xml;
    const ACE_CString query = task.query ? *task.query : ACE_CString();
    const int32_t result = m_parts.admin.getTaskInfo(query, task.cap, count, xml);
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("getTaskInfoRespFailed", send([&](IOrkRegisterClient& c) {
                    return c.getTaskInfoRespFailed(task.callBack.get(), task.clientId, task.orkId, error.get());
                }));
        return;
    }
    logSend("getTaskInfoResp", send([&](IOrkRegisterClient& c) {
                return c.getTaskInfoResp(task.callBack.get(), task.clientId, task.orkId,
                                         static_cast<uint32_t>(count), xml);
            }));
}

// The manager returns heap-allocated results that this method must free, and the answer needs
// entries of another type, so each result is converted and then deleted.
void OrkLumConnector::notifyTerminateTask(const ACE_CString& user, const IOrkCallBack* callBack,
                                          const ACE_CString& clientId, const ACE_CString& orkId,
                                          const ACE_CString& appName, uint32_t sessionId,
                                          const std::vector<uint32_t>& taskIds, const ACE_CString& filter,
                                          const ACE_CString& reason) {
    std::vector<TaskKillResult*> results;
    const int32_t result =
        m_parts.admin.terminateTask(user, appName, sessionId, taskIds, filter, reason, results);
    TaskTerminateResultVector answer;
    // The loop runs before the result is checked, so entries delivered along with a failure are
    // freed too. Afterwards the pointers in results are dangling and must not be used.
    for (TaskKillResult* killed : results) {
        // The id, the flag and the message are copied out first, as the source entry is deleted
        // right after.
        answer.push_back(new TaskTerminateResult{killed->taskId, killed->killed, killed->message});
        delete killed;
    }
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("terminateTaskRespFail", send([&](IOrkRegisterClient& c) {
                    return c.terminateTaskRespFail(callBack, clientId, orkId, error.get());
                }));
    } else {
        logSend("terminateTaskResp", send([&](IOrkRegisterClient& c) {
                    return c.terminateTaskResp(callBack, clientId, orkId, &answer);
                }));
    }
    // The answer is lent to the send by pointer, so its entries may go only after both branches.
    // With two killed tasks, two entries are built above and two are deleted here, whether or not
    // they were sent.
    for (TaskTerminateResult* entry : answer) delete entry;
}

// One handler serves four requests that differ only in the calls they use. The kind is switched on
// three times, for the request, the failure and the answer, and the three must stay in step: kind
// 2 with a result of -4 runs resumeSession and then resumeSessionRespFailed.
void OrkLumConnector::notifySessionRequest(int kind, const ACE_CString& user, const IOrkCallBack* callBack,
                                           const ACE_CString& clientId, const ACE_CString& orkId,
                                           const ACE_CString& appName, uint32_t sessionId, const ACE_CString& query,
                                           const ACE_CString& text) {
    OrkAdminManager* admin = &m_parts.admin;
    int32_t result = 0;
    switch (kind) {
    case 0: result = admin->terminateSession(user, appName, sessionId, query, text); break;
    case 1: result = admin->stopSession(user, appName, sessionId, query, text); break;
    case 2: result = admin->resumeSession(user, appName, sessionId, query, text); break;
    // Kind 3 and every value not listed above end here, and the switches below send them to the
    // matching modSession answers.
    default: result = admin->modSession(user, appName, sessionId, query, text); break;
    }
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("session request failure", send([&](IOrkRegisterClient& c) {
                    // The lambda's return type is deduced, so all the calls in the switch must
                    // return the same type.
                    switch (kind) {
                    case 0: return c.terminateSessionRespFailed(callBack, clientId, orkId, error.get());
                    case 1: return c.stopSessionRespFailed(callBack, clientId, orkId, error.get());
                    case 2: return c.resumeSessionRespFailed(callBack, clientId, orkId, error.get());
                    default: return c.modSessionRespFailed(callBack, clientId, orkId, error.get());
                    }
                }));
        return;
    }
    logSend("session request answer", send([&](IOrkRegisterClient& c) {
                switch (kind) {
                case 0: return c.terminateSessionResp(callBack, clientId, orkId);
                case 1: return c.stopSessionResp(callBack, clientId, orkId);
                case 2: return c.resumeSessionResp(callBack, clientId, orkId);
                default: return c.modSessionResp(callBack, clientId, orkId);
                }
            }));
}

// The manager decides through shutdownWanted whether disabling this application should also end
// the process. The flag is looked at only after a successful disable.
void OrkLumConnector::notifyDisableApp(const IOrkCallBack* callBack, const ACE_CString& clientId,
                                       const ACE_CString& orkId, const ACE_CString& appName) {
    bool shutdownWanted = false;
    const int32_t result = m_parts.arms.disableArm(appName, shutdownWanted);
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("disableAppRespFailed", send([&](IOrkRegisterClient& c) {
                    return c.disableAppRespFailed(callBack, clientId, orkId, error.get());
                }));
        return;
    }
    logSend("disableAppResp",
            send([&](IOrkRegisterClient& c) { return c.disableAppResp(callBack, clientId, orkId); }));
    // The answer goes out first, because an agreed shutdown wakes the main thread for a clean-up
    // that lets the link go.
    if (shutdownWanted) shutdown();
}

// The application name is left unnamed because it is not read: the request concerns the whole
// process, whichever name it carries.
void OrkLumConnector::notifyShutdownApp(const IOrkCallBack* callBack, const ACE_CString& clientId,
                                        const ACE_CString& orkId, const ACE_CString&) {
    // A refusal is not answered: the director learns it from the process living on.
    if (!notifyComponentsAboutShutdown()) return;
    logSend("shutdownAppResp",
            send([&](IOrkRegisterClient& c) { return c.shutdownAppResp(callBack, clientId, orkId); }));
    // This comes after the answer for the same reason as in notifyDisableApp: the answer still
    // needs the link.
    shutdown();
}

void OrkLumConnector::notifySetLogLevel(const IOrkCallBack* callBack, const ACE_CString& clientId,
                                        const ACE_CString& orkId, const ACE_CString& appName,
                                        const ACE_CString& loggerName, int32_t level) {
    const int32_t result = m_parts.admin.setLogLevel(appName, loggerName, level);
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error = lastErrorOr(result);
        logSend("setLogLevelRespFailed", send([&](IOrkRegisterClient& c) {
                    return c.setLogLevelRespFailed(callBack, clientId, orkId, error.get());
                }));
        return;
    }
    logSend("setLogLevelResp",
            send([&](IOrkRegisterClient& c) { return c.setLogLevelResp(callBack, clientId, orkId); }));
}

// Makes the same change as notifySetLogLevel, but there is no callback and nothing is answered. A
// failure's error is taken and deleted so that it does not linger on this thread and get reported
// for a later request.
void OrkLumConnector::notifySyncLogLevel(const ACE_CString& appName, const ACE_CString& loggerName, int32_t level) {
    if (m_parts.admin.setLogLevel(appName, loggerName, level) < 0) delete vor::takeLastError();
}

// Success and failure share one answer call, and the error's code tells them apart, with 0 for
// success. The error is therefore set in both branches.
void OrkLumConnector::notifyPrestartApplication(const ACE_CString& orkId, const ACE_Message_Block* appProfile,
                                                bool restart) {
    std::unique_ptr<IVorErrorInfo> error;
    Ref<ApplicationProfile> profile(new ApplicationProfile());
    Ref<IARM> arm;
    // The order matters: getARM is asked only when the profile could be read from the message
    // block. Either failure ends in the same branch, with -1 as the code if no error was left.
    if (profile->init(appProfile) < 0 || m_parts.arms.getARM(Ref<IApplicationProfile>(profile.get()), arm,
                                                                         ARMManager::DIRECTOR_LINK) < 0)
        error = lastErrorOr(-1);
    else
        error.reset(new VorErrorInfo(0, "", "", "", {}));
    const char* call = restart ? "restartApplicationResp" : "prestartApplicationResp";
    logSend(call, send([&](IOrkRegisterClient& c) {
                return restart ? c.restartApplicationResp(orkId, error.get())
                               : c.prestartApplicationResp(orkId, error.get());
            }));
}

// Handles each document on its own, so one failure does not stop the rest. Of three documents
// where the first cannot be read, the second has data removed and the third has none, the answer
// carries just the second.
void OrkLumConnector::notifyCleanupApplications(const VorMessageBlockVector& applications) {
    VorMessageBlockVector cleaned;
    for (ACE_Message_Block* document : applications) {
        Ref<ApplicationProfile> profile(new ApplicationProfile());
        // Declared inside the loop so that every document starts with false and cannot inherit the
        // outcome of the one before.
        bool removed = false;
        VorDataRemover remover;
        if (profile->init(document) < 0 || remover.removeData(Ref<IApplicationProfile>(profile.get()), removed) < 0) {
            vor::logLastError(orkLumRequestsLogger(), log4cxx::Level::getWarn());
            // Logging is followed by taking the error away, so the next document starts without
            // it.
            delete vor::takeLastError();
            continue;
        }
        // duplicate() adds a reference to the same data instead of copying the bytes, so the
        // answer's entry does not use up the caller's reference.
        if (removed) cleaned.push_back(document->duplicate());
    }
    if (cleaned.empty()) {
        LOG4CXX_DEBUG(orkLumRequestsLogger(), " nothing cleaned up - not sending cleanup response to LUM");
        return;
    }
    LOG4CXX_DEBUG(orkLumRequestsLogger(), " sending cleanup response to LUM");
    logSend("cleanupApplicationsResp",
            send([&](IOrkRegisterClient& c) { return c.cleanupApplicationsResp(cleaned); }));
}
