/*
 * Overlays built-in defaults with environment variables and opens the message catalogue, all in
 * one process-wide object.
 */
#include "CLI_R/common/CliConfigManager.h"

#include "base/KeloI18n.h"

#include <log4cxx/logger.h>

#include <cstdlib>

namespace {
void keep(const char* name, std::string& field) {
    // getenv gives null for an unset variable, and the field then keeps its default.
    if (const char* value = std::getenv(name)) field = value;
}
}  // namespace

CliConfigManager* CliConfigManager::instance() { return ACE_Singleton<CliConfigManager, ACE_Null_Mutex>::instance(); }

int32_t CliConfigManager::init() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.Common.CliConfigManager"), "CliConfigManager::init Entered.");
    // Has to come first, since the catalogue is opened in the language read here.
    load();
    return KeloI18n::instance()->init(0, language_.c_str());
}

void CliConfigManager::load() {
    keep("KELO_HOME", home_);
    keep("KELO_LANG", language_);
    keep("CRED_TTL", credentialTtl_);
}
