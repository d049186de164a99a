#ifndef COMMON_CATALOGUEERRORS_H
#define COMMON_CATALOGUEERRORS_H

#include <cstdint>

// Errors of the message catalogue.
namespace vor {
constexpr int32_t I18N_ALREADY_FLAGGED = static_cast<int32_t>(0x8c00d6da);  // init flag not 0
constexpr int32_t I18N_DATA_REGISTER = static_cast<int32_t>(0x8c00d6db);    // catalogue data not registered
constexpr int32_t I18N_BUNDLE_OPEN = static_cast<int32_t>(0x8c00d6dc);      // no bundle for the locale
constexpr int32_t I18N_NOT_INITIALISED = static_cast<int32_t>(0x8c00d6dd);
constexpr int32_t I18N_NULL_KEY = static_cast<int32_t>(0x8c00d6de);
constexpr int32_t I18N_NO_ENTRY = static_cast<int32_t>(0x8c00d6df);
constexpr int32_t I18N_BAD_PATTERN = static_cast<int32_t>(0x8c00d6e0);
constexpr int32_t I18N_SUBSTITUTION = static_cast<int32_t>(0x8c00d6e1);
}  // namespace vor

#endif
