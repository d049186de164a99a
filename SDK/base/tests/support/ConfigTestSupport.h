#ifndef SDK_BASE_TESTS_CONFIGTESTSUPPORT_H
#define SDK_BASE_TESTS_CONFIGTESTSUPPORT_H

#include "SDK/base/core/KeloConfigManager.h"
#include "testing/ScopedEnv.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelo_test {

// Every environment variable the API configuration reads.
const std::vector<std::string>& configVariables();

typedef std::pair<std::string, std::string> Variable;

// Clears every configuration variable, then sets the given ones, for its lifetime.
class ConfigEnvironment {
public:
    ConfigEnvironment(std::initializer_list<Variable> variables = {});
    explicit ConfigEnvironment(const std::vector<Variable>& variables);

private:
    std::vector<std::unique_ptr<testing_util::ScopedEnv>> scoped_;
};

// A new configuration component, released when the holder goes.
struct ConfigHolder {
    ConfigHolder();
    ~ConfigHolder();
    ConfigHolder(const ConfigHolder&) = delete;
    ConfigHolder& operator=(const ConfigHolder&) = delete;
    kelo::KeloConfigManager* operator->() const { return manager; }
    kelo::KeloConfigManager* manager;
};

}  // namespace kelo_test

#endif
