#include "servers/lum/admin/commands/LumSessionQuery.h"

#include "base/ErrorCodes.h"
#include "common/filter/IVorFilter.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <string>

namespace lumadmin {

namespace {

VOR_LOGGER(lumSessionQueryLogger, "lum.adminManager.LumSessionQuery")

struct FilterRelease {
    void operator()(IVorFilter* filter) const { filter->release(); }
};
typedef std::unique_ptr<IVorFilter, FilterRelease> FilterHolder;

// The filter compiled with the text comparisons ignoring case; a text that
// does not compile raises 0x8d00ea69 with the parser's message.
FilterHolder compiled(const ACE_CString& filter) {
    FilterHolder holder(createFilter(1));
    if (!holder) vor::throwError(vor::UNKNOWN_EXCEPTION, "", VOR_LOCATION);
    try {
        holder->compile(filter.c_str());
    } catch (const CVorFilterErrorInfo& error) {
        LOG4CXX_WARN(lumSessionQueryLogger(), "The filter <" << filter.c_str() << "> does not compile: " << error.getMessage());
        vor::throwError(lum::FILTER_SYNTAX, "", VOR_LOCATION, {error.getMessage().c_str(), filter});
    }
    return holder;
}

}  // namespace

ACE_CString sessionQuery(const ACE_CString& appName, const ACE_CString& owner, uint32_t sessionId,
                         const ACE_CString& filter) {
    ACE_CString query = ACE_CString("SELECT * FROM session WHERE appName=\"") + appName + "\"";
    if (owner.length() > 0) query += ACE_CString(" AND userName=\"") + owner + "\"";
    if (sessionId != 0) query += ACE_CString(" AND sessionId=\"") + std::to_string(sessionId).c_str() + "\"";
    if (filter.length() > 0) query += ACE_CString(" AND (") + filter + ")";
    return query;
}

ACE_CString taskQuery(const ACE_CString& appName, uint32_t sessionId, uint32_t taskId, const ACE_CString& filter) {
    ACE_CString query = ACE_CString("SELECT * FROM task WHERE appName=\"") + appName + "\"";
    if (sessionId != 0) query += ACE_CString(" AND sessionId=\"") + std::to_string(sessionId).c_str() + "\"";
    if (taskId != 0) query += ACE_CString(" AND taskId=\"") + std::to_string(taskId).c_str() + "\"";
    if (filter.length() > 0) query += ACE_CString(" AND (") + filter + ")";
    return query;
}

void checkFilterCompiles(const ACE_CString& filter) {
    if (filter.length() > 0) compiled(filter);
}

ACE_CString filterLiteral(const ACE_CString& filter, const char* field) {
    FilterHolder holder = compiled(filter);
    const char* literal = holder->findLiteral(field);
    return literal ? ACE_CString(literal) : ACE_CString();
}

}  // namespace lumadmin
