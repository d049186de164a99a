#ifndef SOLO_LIBRUD_HOSTRETRYSETTING_H
#define SOLO_LIBRUD_HOSTRETRYSETTING_H

#include <ace/Time_Value.h>

#include <cstdint>

namespace rud {
// KELO_HOST_RETRY_SECONDS: the longest wait between two tries of a host
// whose agent could not be reached, a whole number from 1 to 3600; unset,
// 0 or any other text: 0, the host stays out until the table is read again.
int32_t hostRetryLimitSeconds();
// How long a connect to an agent may take: 30 s without retries; with
// them 5 s (at most the retry limit), since a cut host is tried again anyway.
ACE_Time_Value agentConnectLimit();
}  // namespace rud

#endif
