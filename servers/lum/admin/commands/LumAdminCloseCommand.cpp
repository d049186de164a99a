#include "servers/lum/admin/commands/LumAdminCloseCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/admin/LumDirectorEnd.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminCloseCommandLogger, "lum.adminManager.LumAdminCloseCommand")

const int32_t KIND_SHUT_DOWN = 1;
// The platform's status of a daemon that stops on an error.
const int EXIT_RELEASE_FAILED = 1;
}  // namespace

LumAdminCloseCommand::LumAdminCloseCommand(struct soap* context, const AdminManagers& managers,
                                           const ACE_CString& consumer, const ACE_CString& filter, bool force)
    : AdminAppControlCommand(context, managers, ""), m_consumer(consumer), m_filter(filter), m_force(force ? 1 : 0) {}

int32_t LumAdminCloseCommand::checkPermission() { return checkUserPermission("", KIND_SHUT_DOWN); }

int32_t LumAdminCloseCommand::execute(const ACE_CString&) {
    LOG4CXX_DEBUG(lumAdminCloseCommandLogger(), "LumAdminCloseCommand::execute()" << ": " << " Entered:..." << "for consumer name: "
                                                              << (m_consumer.length() > 0 ? m_consumer.c_str()
                                                                                          : "null"));
    return 0;
}

int32_t LumAdminCloseCommand::callOrk(const ACE_CString& clientId) {
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        IConfig::ApplicationMap applications;
        if (registry()->queryApplications("", vor::TextList(), "", applications) < 0)
            vor::rethrowError(vor::takeLastError());
        for (const auto& entry : applications) {
            if (lockApplication(entry.second, lum::MSG_REASON_SHUTDOWN)) continue;
            // Nothing is asked: the fault answers with every lock given back.
            releaseApplications();
            return 0;
        }
        for (const auto& entry : applications) {
            Ref<IOrk> ork = entry.second->getOrk();
            if (!ork) continue;
            ork->getOrkId(orkId);
            bool sent = false;
            if (ork->shutdownApp(clientId, entry.first, sent) < 0) vor::rethrowError(vor::takeLastError());
            if (sent) addPending(orkId);
        }
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, lumAdminCloseCommandLogger());
}

int32_t LumAdminCloseCommand::resp(const ACE_CString& clientId) {
    LOG4CXX_DEBUG(lumAdminCloseCommandLogger(), "LumAdminCloseCommand::resp()" << ": " << " Entered..." << " for clientId "
                                                           << clientId.c_str());
    struct soap* context = answersCaller() ? newResponseContext() : nullptr;
    const int32_t released = VOR_GUARDED([&]() -> int32_t {
        IOrkManager* manager = orkManager();
        return manager ? manager->shutDown() : 0;
    });
    releaseApplications();
    if (released < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(lumAdminCloseCommandLogger(), log4cxx::Level::getError(), *error);
        if (context) {
            sendError(context, error.get(), false);
            releaseResponseContext(context);
            m_replyHeader = nullptr;
        }
        lumadmin::endDirector(EXIT_RELEASE_FAILED);
    }
    if (context) {
        kelo__lumShutDownResponse response{};
        sendResponse(context, clientId,
                     [&](struct soap* answer) { return soap_send_kelo__lumShutDownResponse(answer, &response); });
    }
    LOG4CXX_DEBUG(lumAdminCloseCommandLogger(), " Finished: for clientId " << clientId.c_str());
    // Mend: the end is an orderly stop from this worker rather than the
    // process's exit handlers running under the messaging threads.
    lumadmin::endDirector(0);
}

int32_t LumAdminCloseCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_SHUTDOWN_FAILED, {});
    return 0;
}

LumLocalCloseCommand::LumLocalCloseCommand(const AdminManagers& managers)
    : LumAdminCloseCommand(nullptr, managers, "", "", false) {}

int32_t LumLocalCloseCommand::authenticate(ACE_CString& userName) {
    userName = m_userName = "(stack owner)";
    return 0;
}

int32_t LumLocalCloseCommand::sendError(struct soap*, IVorErrorInfo* error, bool) {
    if (error) recordError(*error);
    LOG4CXX_ERROR(lumAdminCloseCommandLogger(), "The director could not stop: " << m_errorText.c_str());
    return 0;
}
