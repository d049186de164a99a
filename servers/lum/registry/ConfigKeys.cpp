/*
 * Stores text settings by key under a mutex, so that a reader on one thread never sees a value
 * half written by another. Values are copied in and out, and no reference to the map leaves the
 * class.
 */
#include "servers/lum/registry/ConfigKeys.h"

#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {
VOR_LOGGER(configKeysLogger, "lum.configManager.LumConfigManager")
}  // namespace

void ConfigKeys::set(const ACE_CString& key, const ACE_CString& value) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = keys_.find(key);
    // Setting the same value again ends here, so the log shows only real changes.
    if (found != keys_.end() && found->second == value) return;
    keys_[key] = value;
    LOG4CXX_DEBUG(configKeysLogger(), "ConfigManager::set()"
                                          << ": " << key.c_str() << " = " << value.c_str());
}

void ConfigKeys::get(const ACE_CString& key, ACE_CString& value) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = keys_.find(key);
    if (found == keys_.end()) {
        LOG4CXX_WARN(configKeysLogger(), "ConfigManager::get()"
                                             << ": "
                                             << "Internal error. Configuration key <" << key.c_str() << "> not found");
        // The throw releases the lock and leaves the caller's value untouched.
        vor::throwError(lum::CONFIG_KEY_MISSING, "", VOR_LOCATION, {key});
    }
    value = found->second;
}
