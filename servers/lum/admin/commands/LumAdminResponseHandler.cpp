/*
 * Collects the applications that a view command may show, by turning the command's consumers into
 * a filter for the registry query. Where those consumers came from decides what an empty list or
 * an empty entry means. Failures are raised to the caller, and finding nothing counts as one only
 * when a particular application was named.
 */
#include "servers/lum/admin/commands/LumAdminResponseHandler.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/admin/commands/LumAdminViewAppCommand.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {
VOR_LOGGER(lumAdminResponseHandlerLogger, "lum.adminManager.LumAdminResponseHandler")
}  // namespace

void LumAdminResponseHandler::queryApps(const LumAdminViewAppCommand& command,
                                        IConfig::ApplicationMap& applications) {
    const char* scope = "LumAdminResponseHandler::queryApps()";
    const std::vector<ACE_CString>& consumers = command.consumers();
    // A permitted role without a consumer is a role over the whole cluster.
    bool everyConsumer = false;
    for (const ACE_CString& consumer : consumers) everyConsumer = everyConsumer || consumer.length() == 0;
    // Consumers taken from roles may be an empty list, which means that nothing is permitted. The
    // query is skipped then, because an empty filter would ask for every consumer.
    if (!command.consumersFromRoles() || !consumers.empty()) {
        // Roles giving "alpha" and an empty consumer lead to an empty filter, thus to all
        // consumers; a list that did not come from roles is passed on unchanged.
        const vor::TextList filters = everyConsumer && command.consumersFromRoles() ? vor::TextList() : consumers;
        if (config_.queryApplications(command.appName(), filters, command.filter(), applications) < 0) {
            // Logged first, because takeLastError removes the error that logLastError reads.
            vor::logLastError(lumAdminResponseHandlerLogger(), log4cxx::Level::getWarn());
            vor::rethrowError(vor::takeLastError());
        }
    }
    if (applications.empty()) {
        ACE_CString joined;
        for (size_t i = 0; i < consumers.size(); ++i) {
            if (i > 0) joined += ";";
            joined += consumers[i];
        }
        VOR_LOG_ALL(lumAdminResponseHandlerLogger(), scope << ": " << " No application found. appName <" << command.appName().c_str()
                                    << ">, consumerIds <" << joined.c_str() << ">, filter <"
                                    << command.filter().c_str() << ">");
        if (command.appName().length() > 0)
            vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {command.appName()});
    }
    LOG4CXX_DEBUG(lumAdminResponseHandlerLogger(), scope << ": " << " Finished. found " << applications.size());
}
