#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "servers/tep/daemon/settings/ControlErrors.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

const log4cxx::LoggerPtr& controlCodesLogger() {
    return tep::servicePropertyLogger();
}

const char CODE_CHARACTERS[] = "+-,:0123456789 ";

// One token of a list, read where it stands: every number in it ends at a
// colon, a comma or the list's end, where the conversion stops by itself, so
// no token is copied out (each task's return code is looked up this way).
bool codeInToken(const char* token, size_t length, int32_t code) {
    bool result = false;
    if (length > 0) {
        const char* colon = static_cast<const char*>(std::memchr(token, ':', length));
        if (colon == nullptr) {
            result = toLong(token) == code;
        } else {
            int32_t low = toLong(token);
            int32_t high = toLong(colon + 1);
            if (low > high) std::swap(low, high);
            result = low <= code && code <= high;
        }
    }
    LOG4CXX_DEBUG(controlCodesLogger(), "ServiceProperty::isCodeInToken(): Check if code "
                                << code << " is in token: " << std::string(token, length) << " result: " << (result ? 1 : 0));
    return result;
}

}  // namespace

namespace tep {

bool ServiceProperty::isCodeInToken(const ACE_CString& token, int32_t code) {
    return codeInToken(token.c_str(), token.length(), code);
}

bool ServiceProperty::isCodeInCodes(const ACE_CString& codes, int32_t code) {
    bool result = false;
    if (codes.length() > 0) {
        const bool negated = codes[0] == '^';
        const char* const text = codes.c_str();
        const size_t end = codes.length();
        size_t start = negated ? 1 : 0;
        if (start == end) {
            result = true;
        } else {
            bool found = false;
            for (;;) {
                const char* comma = static_cast<const char*>(std::memchr(text + start, ',', end - start));
                const size_t tokenEnd = comma ? static_cast<size_t>(comma - text) : end;
                if (codeInToken(text + start, tokenEnd - start, code)) {
                    found = true;
                    break;
                }
                if (!comma) break;
                start = tokenEnd + 1;
            }
            result = negated ? !found : found;
        }
    }
    LOG4CXX_DEBUG(controlCodesLogger(), "ServiceProperty::isCodeInCodes(): Check if code "
                                << code << " is in list: " << codes.c_str() << " result: " << (result ? 1 : 0));
    return result;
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
