#include "DirectFetchDelivery.h"

#include "SessionLogger.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <log4cxx/logger.h>
#include <string>

namespace kelo {

namespace {
const char* const SETTING = "KELO_DIRECT_FETCH_DELIVERY";
}

bool parseDirectFetchDelivery(const char* text, bool& valid) {
    valid = true;
    std::string value = text ? text : "";
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
    if (value.empty() || value == "0" || value == "false" || value == "no" || value == "off") return false;
    valid = false;
    return false;
}

bool directFetchDelivery() {
    static const bool on = [] {
        const char* text = std::getenv(SETTING);
        bool valid = true;
        const bool parsed = parseDirectFetchDelivery(text, valid);
        if (!valid)
            LOG4CXX_WARN(sessionLogger(), SETTING << "=\"" << text << "\" is neither on nor off; it stays off");
        return parsed;
    }();
    return on;
}

}  // namespace kelo
