#include "servers/lum/orks/LumOrkConnection.h"

#include "servers/lum/support/LumErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <string>
#include <utility>
#include <vector>

namespace {

VOR_LOGGER(lumOrkConnectionLogger, "lum.orkManager.OrkConnection")

// The one callback record every request carries; nothing of it travels.
const IOrkCallBack NO_CALLBACK;

// The version from which a manager takes terminateTask.
const uint32_t TERMINATE_TASK_VERSION = 3;

std::string text(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }

int32_t pidOf(const VorStringVector& attributes) { return attributes.empty() ? 0 : toLong(attributes[0]); }

int64_t startTimeOf(const VorStringVector& attributes) {
    return attributes.size() < 3 ? 0 : OrkConnection::startTimeOf(attributes[2]);
}

}  // namespace

int64_t OrkConnection::startTimeOf(const ACE_CString& text) {
    const size_t firstLength = text.length() / 2;
    const ACE_CString first = text.substr(0, firstLength);
    const ACE_CString rest = text.substr(firstLength);
    uint64_t scale = 1;
    for (size_t i = 0; i < rest.length(); ++i) scale *= 10u;
    // Unsigned arithmetic wraps where a very long text would overflow.
    const uint64_t high = static_cast<uint64_t>(static_cast<int64_t>(toLong(first))) * scale;
    return static_cast<int64_t>(high + toUnsigned(rest));
}

OrkConnection::OrkConnection(IOrkRegisterServer* server, const ACE_CString& orkId, const ACE_CString& orkUrl,
                             int32_t version, const VorStringVector& attributes)
    : server_(server),
      sender_(server ? server->getClient() : nullptr),
      orkId_(orkId),
      orkUrl_(orkUrl),
      startTime_(::startTimeOf(attributes)),
      pid_(pidOf(attributes)),
      version_(static_cast<uint32_t>(version)) {}

void OrkConnection::disconnect() {
    if (server_) server_->destroy();
}

int32_t OrkConnection::ping() {
    return VOR_GUARDED([&]() -> int32_t {
        if (server_) server_->reattachSender();
        if (!sender_ || sender_->ping() != 0) {
            LOG4CXX_WARN(lumOrkConnectionLogger(), "OrkConnection::ping()" << ": " << "cannot ping ork " << orkUrl_.c_str());
            vor::throwError(lum::ORK_PING_FAILED, "", VOR_LOCATION, {toString(pid_), orkUrl_});
        }
        return 0;
    });
}

int32_t OrkConnection::recordLogLevel(const ACE_CString& loggerName, int32_t level) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    logLevels_[loggerName] = level;
    return 0;
}

int32_t OrkConnection::syncLogLevel(const ACE_CString& appName) {
    std::vector<std::pair<ACE_CString, int32_t>> levels;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        levels.assign(logLevels_.begin(), logLevels_.end());
    }
    for (const auto& [loggerName, level] : levels) {
        if (sender_)
            sender_->syncLogLevel(&appName, &loggerName, level);
        else
            LOG4CXX_DEBUG(lumOrkConnectionLogger(), "OrkConnection::syncLogLevel()" << ": " << unsentLine(unsentFor(appName)));
    }
    return 0;
}

std::string OrkConnection::unsentFor(const ACE_CString& appName) const {
    return "No connection set up with ork for application " + text(appName);
}

std::string OrkConnection::unsentLine(const std::string& start) const {
    return start + ". orkId: " + text(orkId_) + ", orkUrl:" + text(orkUrl_);
}

std::string OrkConnection::sessionFailure(const char* operation, const ACE_CString& clientId) {
    return std::string("cannot ") + operation + " for client < " + text(clientId) + " >";
}

int32_t OrkConnection::request(const Request& r, const Send& send) {
    const std::string scope = std::string(r.name) + "()";
    LOG4CXX_DEBUG(lumOrkConnectionLogger(), scope << ": " << scope << " Entered: client id: <" << r.clientId.c_str() << r.entry);
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (r.check) r.check();
        if (!sender_) {
            // Said to the caller (a departure from a plain 0), so that an
            // administration command does not wait for an answer that
            // cannot come.
            LOG4CXX_DEBUG(lumOrkConnectionLogger(), scope << ": " << unsentLine(r.unsent));
            return NOT_SENT;
        }
        // An earlier failed send (refused, or failed after it went out)
        // cost the proxy its channel, which the manager may still hold open.
        if (server_) server_->reattachSender();
        if (send(*sender_) != 0 && !r.failure.empty()) {
            LOG4CXX_WARN(lumOrkConnectionLogger(), scope << ": " << r.failure);
            vor::throwError(lum::ORK_REQUEST_NOT_SENT, "", VOR_LOCATION);
        }
        return 0;
    });
    LOG4CXX_DEBUG(lumOrkConnectionLogger(), scope << ": " << scope << " Finished:  hr: <" << result << "> sev: <"
                                  << (result < 0 ? 1 : 0) << "> code: <" << (result & 0xffffff) << ">");
    return result;
}

int32_t OrkConnection::getAppInfo(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) {
    return request({"OrkConnection::getAppInfo", clientId, ">, app name: " + text(appName), unsentFor(appName),
                    "cannot get application info for client < " + text(clientId) + " >", nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.getAppInfo(&NO_CALLBACK, clientId, orkId_, &appName);
                   });
}

int32_t OrkConnection::disableApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) {
    return request({"OrkConnection::disableApp", clientId, ">", unsentFor(appName),
                    "cannot disable app for client < " + text(clientId) + " >", nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.disableApp(&NO_CALLBACK, clientId, orkId_, &appName);
                   });
}

int32_t OrkConnection::shutdownApp(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName) {
    return request({"OrkConnection::shutdownApp", clientId, ">", unsentFor(appName),
                    "cannot shutdown app for client < " + text(clientId) + " >", nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.shutdownApp(&NO_CALLBACK, clientId, orkId_, &appName);
                   });
}

int32_t OrkConnection::propagateLogLevel(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString& appName,
                                         const ACE_CString& loggerName, int32_t level) {
    // A level that did not go out is said to the administrator like any
    // other failed request, not answered as set.
    return request({"OrkConnection::propagateLogLevel", clientId, ">", unsentFor(appName),
                    "cannot set the log level for client < " + text(clientId) + " >", nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.setLogLevel(&NO_CALLBACK, clientId, orkId_, &appName, &loggerName, level);
                   });
}

int32_t OrkConnection::getSessionInfo(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString&,
                                      const ACE_CString& sqlQuery, uint32_t cap) {
    return request({"OrkConnection::getSessionInfo", clientId, ">, sql query: " + text(sqlQuery),
                    "No connection set up with ork to execute query: " + text(sqlQuery),
                    "cannot get session info for client " + text(clientId), nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.getSessionInfo(&NO_CALLBACK, clientId, orkId_, &sqlQuery, cap);
                   });
}

int32_t OrkConnection::getTaskInfo(IOrkCallBack*, const ACE_CString& clientId, const ACE_CString&,
                                   const ACE_CString& sqlQuery, uint32_t cap) {
    return request({"OrkConnection::getTaskInfo", clientId, ">, sql query: " + text(sqlQuery),
                    "No connection set up with ork to execute query: " + text(sqlQuery),
                    "cannot get task info for client < " + text(clientId) + " >", nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.getTaskInfo(&NO_CALLBACK, clientId, orkId_, &sqlQuery, cap);
                   });
}

int32_t OrkConnection::terminateTask(const ACE_CString& user, IOrkCallBack*, const ACE_CString& clientId,
                                     const ACE_CString& appName, uint32_t sessionId, const TaskIdList* taskIds,
                                     const ACE_CString& filter, const ACE_CString& comment,
                                     const ACE_CString& appVersion) {
    const char* name = "OrkConnection::terminateTask";
    const auto checkVersion = [&] {
        if (version_ >= TERMINATE_TASK_VERSION) return;
        LOG4CXX_WARN(lumOrkConnectionLogger(), name << "()" << ": " << "terminateTask is not supported by this version of ORK ");
        vor::throwError(lum::ORK_VERSION_TOO_OLD, "", VOR_LOCATION, {"terminate task", appVersion});
    };
    return request({name, clientId, ">, session id: <" + std::to_string(sessionId) + ">", unsentFor(appName),
                    sessionFailure("terminate task", clientId), checkVersion},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.terminateTask(&user, &NO_CALLBACK, clientId, orkId_, &appName, sessionId, taskIds,
                                                   &filter, &comment);
                   });
}

int32_t OrkConnection::terminateSession(const ACE_CString& user, IOrkCallBack*, const ACE_CString& clientId,
                                        const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                        const ACE_CString& comment) {
    return request({"OrkConnection::terminateSession", clientId,
                    ">, session id: " + std::to_string(sessionId) + ", filter: " + text(filter), unsentFor(appName),
                    sessionFailure("terminate session", clientId), nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.terminateSession(&user, &NO_CALLBACK, clientId, orkId_, &appName, sessionId,
                                                      &filter, &comment);
                   });
}

int32_t OrkConnection::stopSession(const ACE_CString& user, IOrkCallBack*, const ACE_CString& clientId,
                                   const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                   const ACE_CString& comment) {
    return request({"OrkConnection::stopSession", clientId,
                    ">, session id: " + std::to_string(sessionId) + ", filter: " + text(filter), unsentFor(appName),
                    sessionFailure("stop session", clientId), nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.stopSession(&user, &NO_CALLBACK, clientId, orkId_, &appName, sessionId, &filter,
                                                 &comment);
                   });
}

int32_t OrkConnection::resumeSession(const ACE_CString& user, IOrkCallBack*, const ACE_CString& clientId,
                                     const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                     const ACE_CString& comment) {
    return request({"OrkConnection::resumeSession", clientId,
                    ">, session id: " + std::to_string(sessionId) + ", filter: " + text(filter), unsentFor(appName),
                    sessionFailure("resume session", clientId), nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.resumeSession(&user, &NO_CALLBACK, clientId, orkId_, &appName, sessionId,
                                                   &filter, &comment);
                   });
}

int32_t OrkConnection::modSession(const ACE_CString& user, IOrkCallBack*, const ACE_CString& clientId,
                                  const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                  const ACE_CString& modStr) {
    return request({"OrkConnection::modSession", clientId, ">, session id: " + std::to_string(sessionId),
                    unsentFor(appName), sessionFailure("modify session", clientId), nullptr},
                   [&](IOrkRegisterRespClient& sender) {
                       return sender.modSession(&user, &NO_CALLBACK, clientId, orkId_, &appName, sessionId, &filter,
                                                &modStr);
                   });
}
