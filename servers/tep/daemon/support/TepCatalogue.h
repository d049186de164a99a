#ifndef SERVERS_TEP_DAEMON_TEPCATALOGUE_H
#define SERVERS_TEP_DAEMON_TEPCATALOGUE_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>

// Catalogue texts as the instance manager logs them.
namespace tep {

// The catalogue text, or "ERROR" when it cannot be built. A failed lookup
// does not replace the thread's last error, which may be the caller's.
ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments);

// The logger of workload records.
const log4cxx::LoggerPtr& workloadLogger();

// Writes a workload record at DEBUG, built only when DEBUG is on.
void logWorkload(int32_t messageId, const vor::ArgList& arguments);

}  // namespace tep

#endif
