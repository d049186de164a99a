#include "SDK/base/tests/support/ConfigTestSupport.h"

namespace kelo_test {

const std::vector<std::string>& configVariables() {
    static const std::vector<std::string> names = {
        "API_CALL_TIMEOUT", "KELO_RECONNECTION_RETRY_LIMIT", "KELO_RECONNECTION_RETRY_INTERVAL",
        "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "LUM_HOST",
        "LUM_PORT", "ORK_HOST", "ORK_PORT", "MAXSIZE_COMMON_DATA", "MAXSIZE_INPUT_MSG", "MAXSIZE_OUTPUT_MSG",
        "APIDEBUG_BYPASS_LUM", "APIDEBUG_BYPASS_RUD", "APIDEBUG_USE_FAKE_APP_PROFILE", "APIDEBUG_FAKE_APP_PROFILE",
        "API_LIMIT_SESSION_NAME", "CONNECTION_RETRY_LIMIT", "CONNECTION_RETRY_INTERVAL"};
    return names;
}

ConfigEnvironment::ConfigEnvironment(std::initializer_list<Variable> variables)
    : ConfigEnvironment(std::vector<Variable>(variables)) {}

ConfigEnvironment::ConfigEnvironment(const std::vector<Variable>& variables) {
    for (const std::string& name : configVariables())
        scoped_.push_back(std::make_unique<testing_util::ScopedEnv>(name, nullptr));
    for (const auto& variable : variables)
        scoped_.push_back(std::make_unique<testing_util::ScopedEnv>(variable.first, variable.second.c_str()));
}

ConfigHolder::ConfigHolder() : manager(new kelo::KeloConfigManager()) {}

ConfigHolder::~ConfigHolder() { manager->Release(); }

}  // namespace kelo_test
