#include "common/process/VorProcessOptions.h"

#include "base/VorAssert.h"

#include <cstring>
#include <unistd.h>

VorProcessOptions::VorProcessOptions(bool inheritEnvironment, size_t commandLineBufferLength,
                                     size_t environmentBufferLength, size_t maxEnvironmentArgs)
    : inheritEnvironment_(inheritEnvironment),
      commandLineBufferLength_(commandLineBufferLength),
      environmentBufferLength_(environmentBufferLength),
      maxEnvironmentArgs_(maxEnvironmentArgs) {
    if (!inheritEnvironment_) return;
    for (char** entry = environ; entry && *entry; ++entry)
        putEnv(*entry);
}

VorProcessOptions::~VorProcessOptions() {
    env_.clear();
}

int VorProcessOptions::setenv(const char* name, const char* value) {
    const std::string key(name ? name : "");
    env_[key] = key + "=" + (value ? value : "");
    return 0;
}

const char* VorProcessOptions::getenv(const char* name) const {
    auto found = env_.find(name ? name : "");
    return found == env_.end() ? nullptr : found->second.c_str() + found->first.length() + 1;
}

void VorProcessOptions::putEnv(const char* entry) {
    if (!entry || !*entry) return;
    // A leading "=" belongs to the name.
    const char* equals = std::strchr(entry + 1, '=');
    if (!equals) return;
    env_[std::string(entry, static_cast<size_t>(equals - entry))] = entry;
}

int VorProcessOptions::applyEnvironment() {
    for (const auto& variable : env_)
        environment_.push_back(variable.second);
    env_.clear();
    return 0;
}

int VorProcessOptions::setenv(char*[]) {
    return refuse();
}

int VorProcessOptions::setenv(const char*, ...) {
    return refuse();
}

int VorProcessOptions::refuse() {
    VOR_ASSERT(false);
    return -1;
}

void environmentSizes(size_t& maxEnvironmentArgs, size_t& environmentBufferLength) {
    size_t count = 0;
    size_t length = 0;
    for (char** entry = environ; entry && *entry; ++entry) {
        ++count;
        length += std::strlen(*entry) + 1;
    }
    maxEnvironmentArgs = 256 + count;
    environmentBufferLength = 4096 + length + 1;
}
