#include "solo/librud/HostRetrySetting.h"

#include "solo/librud/RemoteBroker.h"

#include <algorithm>
#include <cstdlib>

namespace {
const int32_t longestLimit = 3600;
}

int32_t rud::hostRetryLimitSeconds() {
    const char* text = std::getenv("KELO_HOST_RETRY_SECONDS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > longestLimit) return 0;
    return static_cast<int32_t>(value);
}

ACE_Time_Value rud::agentConnectLimit() {
    const int32_t limit = hostRetryLimitSeconds();
    return limit == 0 ? RemoteBroker::connectTimeLimit : ACE_Time_Value(std::min(limit, 5));
}
