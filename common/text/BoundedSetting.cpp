#include "common/text/BoundedSetting.h"

#include <cerrno>
#include <cstdlib>

namespace boundedsetting {

uint32_t parse(const char* text, uint32_t low, uint32_t high, uint32_t fallback, bool* rejected) {
    if (rejected) *rejected = false;
    if (text == nullptr) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    const bool whole = end != text && *end == '\0' && errno == 0;
    if (whole && value >= low && value <= high) return static_cast<uint32_t>(value);
    if (rejected) *rejected = true;
    return fallback;
}

uint32_t fromEnvironment(const char* name, uint32_t low, uint32_t high, uint32_t fallback,
                         const log4cxx::LoggerPtr& logger) {
    const char* text = std::getenv(name);
    bool rejected = false;
    const uint32_t value = parse(text, low, high, fallback, &rejected);
    if (rejected)
        LOG4CXX_WARN(logger, name << "='" << text << "' is not a whole number from " << low << " to " << high
                                  << "; the default " << value << " holds.");
    return value;
}

}  // namespace boundedsetting
