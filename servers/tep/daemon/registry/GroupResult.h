#ifndef SERVERS_TEP_DAEMON_GROUPRESULT_H
#define SERVERS_TEP_DAEMON_GROUPRESULT_H

#include "messaging/wire/TaskRecords.h"

// The result of one service of a group allocation as the service manager
// collects it until the whole group has answered: the wire's allocation
// result record (service name, service id, instance info, error copy).
namespace tep {

typedef ::AllocResult GroupResult;
typedef ::AllocResultVector GroupResultList;

// A new record with copies of the texts and a deep copy of the error
// (code, location, detail, name, arguments), none when error is null.
// Null when memory runs out.
GroupResult* makeGroupResult(const ACE_CString& serviceName, const ACE_CString& serviceId,
                             const ACE_CString& instanceInfo, const IVorErrorInfo* error);

}  // namespace tep

#endif
