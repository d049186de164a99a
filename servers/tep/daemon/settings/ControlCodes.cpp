#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "servers/tep/daemon/settings/ControlErrors.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/process/TepErrors.h"

#include <cstring>
#include <utility>

namespace {

const log4cxx::LoggerPtr& controlCodesLogger() {
    return tep::servicePropertyLogger();
}

const char CODE_CHARACTERS[] = "+-,:0123456789 ";

}  // namespace

namespace tep {

bool ServiceProperty::isCodeInToken(const ACE_CString& token, int32_t code) {
    bool result = false;
    if (token.length() > 0) {
        const size_t colon = token.find(':');
        if (colon == ACE_CString::npos) {
            result = toLong(token) == code;
        } else {
            int32_t low = toLong(token.substring(0, colon));
            int32_t high = toLong(token.c_str() + colon + 1);
            if (low > high) std::swap(low, high);
            result = low <= code && code <= high;
        }
    }
    LOG4CXX_DEBUG(controlCodesLogger(), "ServiceProperty::isCodeInToken(): Check if code "
                                << code << " is in token: " << token.c_str() << " result: " << (result ? 1 : 0));
    return result;
}

bool ServiceProperty::isCodeInCodes(const ACE_CString& codes, int32_t code) {
    bool result = false;
    if (codes.length() > 0) {
        const bool negated = codes[0] == '^';
        size_t start = negated ? 1 : 0;
        if (start == codes.length()) {
            result = true;
        } else {
            bool found = false;
            for (;;) {
                const size_t comma = codes.find(',', start);
                const size_t length = comma == ACE_CString::npos ? ACE_CString::npos : comma - start;
                if (isCodeInToken(codes.substring(start, length), code)) {
                    found = true;
                    break;
                }
                if (comma == ACE_CString::npos) break;
                start = comma + 1;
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
