#ifndef BAX_QUEUEDOPERATION_H
#define BAX_QUEUEDOPERATION_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <functional>
#include <initializer_list>

class RepositoryService;
class Work;

namespace bax {

// The frame every servant runs a queued request in: the required arguments
// are there (ARGUMENT_MISSING), the connection has logged on unless the
// request is the log-on itself (LOGON_REFUSED), the DEBUG line
// "<scope>: <scope> Got parameters: ...", the item is made and queued
// (WORK_NOT_CREATED, QUEUE_REFUSED). `accepted` runs once the checks passed,
// before the item is made. A failure is answered at once with `answer`,
// logged at ERROR and audited with `audit` when given. True when queued.
struct QueuedOperation {
    const char* scope;
    bool argumentsPresent;
    // True when the connection has no user name and the request needs one.
    bool refusedBeforeLogon;
    std::function<ACE_CString()> parameters;
    std::function<Work*()> makeItem;
    std::function<void(const IVorErrorInfo*)> answer;
    std::function<void(const IVorErrorInfo*)> audit;
    std::function<void()> accepted;
};
bool queueOperation(RepositoryService* service, const log4cxx::LoggerPtr& logger, const QueuedOperation& operation);

// The arguments of a DEBUG line, separated by ", ".
ACE_CString joined(std::initializer_list<ACE_CString> parts);

}  // namespace bax

#endif
