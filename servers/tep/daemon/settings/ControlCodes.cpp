#include "servers/tep/daemon/settings/ControlCodes.h"

#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "servers/tep/daemon/settings/ControlErrors.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <cstring>
#include <utility>

namespace {

const char CODE_CHARACTERS[] = "+-,:0123456789 ";

// One token of a list, read where it stands: every number in it ends at a
// colon, a comma or the list's end, where the conversion stops by itself.
// An empty token holds no code.
bool readToken(const char* token, size_t length, int32_t& low, int32_t& high) {
    if (length == 0) return false;
    const char* colon = static_cast<const char*>(std::memchr(token, ':', length));
    low = toLong(token);
    high = colon == nullptr ? low : toLong(colon + 1);
    if (low > high) std::swap(low, high);
    return true;
}

}  // namespace

namespace tep {

ControlCodeSet::ControlCodeSet(const ACE_CString& codes) {
    if (codes.length() == 0) return;
    negated_ = codes[0] == '^';
    const char* const text = codes.c_str();
    const size_t end = codes.length();
    for (size_t start = negated_ ? 1 : 0; start < end;) {
        const char* comma = static_cast<const char*>(std::memchr(text + start, ',', end - start));
        const size_t tokenEnd = comma ? static_cast<size_t>(comma - text) : end;
        Range range{};
        if (readToken(text + start, tokenEnd - start, range.low, range.high)) ranges_.push_back(range);
        start = tokenEnd + 1;
    }
}

bool ControlCodeSet::contains(int32_t code) const {
    bool found = false;
    for (const Range& range : ranges_) {
        if (range.low <= code && code <= range.high) {
            found = true;
            break;
        }
    }
    return negated_ ? !found : found;
}

void ServiceProperty::validateCodes(const ACE_CString& codes, const ACE_CString& kind, const ACE_CString& method,
                                    const ACE_CString& actionOnSI, const ACE_CString&) {
    const size_t start = codes.length() > 0 && codes[0] == '^' ? 1 : 0;
    // strspn stops at an embedded NUL as well, which makes such a list invalid.
    const bool valid =
        codes.length() > 0 && std::strspn(codes.c_str() + start, CODE_CHARACTERS) == codes.length() - start;
    if (!valid) TEP_RAISE_CONTROL_ERROR(CONTROL_CODES_INVALID, kind, method, actionOnSI, codes);
}

}  // namespace tep
