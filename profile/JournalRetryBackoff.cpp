#include "profile/JournalRetryBackoff.h"

#include <algorithm>

constexpr std::chrono::milliseconds JournalRetryBackoff::FIRST_DELAY;
constexpr std::chrono::milliseconds JournalRetryBackoff::CEILING;

JournalRetryBackoff::JournalRetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds ceiling)
    : first_(first), ceiling_(std::max(first, ceiling)) {}

std::chrono::milliseconds JournalRetryBackoff::failed() {
    std::chrono::milliseconds delay = first_;
    for (uint32_t i = 0; i < failures_ && delay < ceiling_; ++i) delay *= 2;
    if (failures_ < UINT32_MAX) ++failures_;
    return std::min(delay, ceiling_);
}
