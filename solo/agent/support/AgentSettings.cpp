#include "solo/agent/support/AgentSettings.h"

#include "base/TextUtil.h"

#include <cstdlib>

AgentSettings& agentSettings() {
    static AgentSettings settings;
    return settings;
}

AgentState& agentState() {
    static AgentState state;
    return state;
}

namespace {
void readPositive(const char* name, int32_t& value) {
    const char* text = std::getenv(name);
    if (!text) return;
    int32_t parsed = toLong(text);
    if (parsed > 0) value = parsed;
}
}  // namespace

void readAgentLimits(AgentSettings& settings) {
    readPositive("KELO_AGENT_REQUEST_TIMEOUT", settings.requestTimeoutSeconds);
    readPositive("KELO_AGENT_REQUEST_MAX_LENGTH", settings.maxRequestLength);
    readPositive("KELO_AGENT_STOP_WAIT", settings.stopWaitSeconds);
    readPositive("KELO_AGENT_CONSOLE_MIN_AGE", settings.consoleMinimumAgeSeconds);
}
