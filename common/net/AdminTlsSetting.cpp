/*
 * Splits the setting's text at commas, stores each file name under its key and stops at the first
 * item it cannot use, so enabled is set after the last item has passed.
 */
#include "common/net/AdminTlsSetting.h"

#include <cstdlib>
#include <sstream>

namespace adminsoap {

const char* const ADMIN_TLS_SETTING = "KELO_ADMIN_TLS";

AdminTlsSettings parseAdminTls(const char* text) {
    AdminTlsSettings settings;
    if (!text || !*text) return settings;
    std::istringstream items(text);
    // A trailing comma adds no item, but an empty one between two commas is an error.
    for (std::string item; std::getline(items, item, ',');) {
        // The first "=" splits, so a file name may contain "=" but no comma.
        const size_t equals = item.find('=');
        const std::string key = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        std::string* target = key == "CERTIFICATE" ? &settings.certificate
                              : key == "PRIVATE_KEY" ? &settings.privateKey
                              : key == "CAFILE"      ? &settings.caFile
                                                     : nullptr;
        if (!target || value.empty()) {
            settings.error = std::string(ADMIN_TLS_SETTING) + ": \"" + item +
                             "\" is not CERTIFICATE=<file>, PRIVATE_KEY=<file> or CAFILE=<file>";
            // Paths from earlier items stay filled in; callers must go by enabled.
            return settings;
        }
        *target = value;
    }
    settings.enabled = true;
    return settings;
}

AdminTlsSettings adminTlsSettings() { return parseAdminTls(std::getenv(ADMIN_TLS_SETTING)); }

}  // namespace adminsoap
