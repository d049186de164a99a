// Address patterns, their syntax check, and the host network filter.
#include "ank/base/hosts/addrfilter.h"

#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies hold at most 2047 characters and the terminator; longer text is cut without a message.
const size_t kCopySize = 2048;
// These two values travel as the type argument of the exported functions, where whatever is not
// kHex is handled as decimal.
const int kDecimal = 1;
const int kHex = 2;

// The filters of QRT_HOST_NET_FILTER, read once.
struct FilterList {
    bool loaded = false;
    std::vector<std::string> filters;
};

FilterList& filterList() {
    static FilterList list;
    return list;
}

// The text must not be null. strnlen stops at the limit, so a very long text is not scanned to its
// end.
std::string bounded(const char* text) { return std::string(text, strnlen(text, kCopySize - 1)); }

// The non-empty pieces of the text between separators.
std::vector<std::string> split(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The comparison admits start == size, and the step past the final piece ends the loop. Empty
    // pieces vanish, so "a;;b" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool loadFilters() {
    // Runs on each call, ahead of the loaded test, so a negative result makes this return false
    // even after the filters have been read.
    if (initenv_(nullptr, nullptr) < 0) return false;
    FilterList& list = filterList();
    if (list.loaded) return true;
    // Set before the value is looked at, so an unset or partly rejected setting is not read again,
    // and messages about bad filters appear once.
    list.loaded = true;
    const char* text = qrtParams[QRT_HOST_NET_FILTER_].paramValue;
    if (!text) return true;
    // Semicolons part the filters; spaces inside a filter part its alternative patterns. Rejected
    // filters take no position: in "A;bad;B" the kept B has index 1.
    for (const std::string& piece : split(text, ";")) {
        std::string filter = trimmed(piece);
        if (filter.empty()) continue;
        if (validateAddrRange(filter.c_str()))
            list.filters.push_back(filter);
        else {
            logMessage_(LOG_ERR, "%s: filter <%s> of QRT_HOST_NET_FILTER is not valid and is left out",
                        "matchAddrWithQrtHostNetFilter", filter.c_str());
            logBadNetFilterComponent_(filter.c_str());
        }
    }
    return true;
}

// A bound text of a field: "*" or empty gives the default; -1 for a value
// that is not a non-negative number.
long boundValue(const std::string& text, int base, long whenOpen) {
    if (text.empty() || text == "*") return whenOpen;
    return std::strtol(text.c_str(), nullptr, base);
}

// The log format prints %d, so an open upper bound of LONG_MAX shows as INT_MAX.
int toInt(long value) { return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value); }

// An address or pattern split into its type and fields; type 0 when it is
// neither form. Bare fields are type -1 (decided by the caller).
struct Classified {
    int type = 0;
    std::vector<std::string> fields;
};

Classified classify(const char* text) {
    char copy[kCopySize];
    std::strncpy(copy, text, kCopySize - 1);
    copy[kCopySize - 1] = '\0';
    Classified result;
    if (isIPv4Addr_(copy)) {
        result.type = kDecimal;
        result.fields = split(copy, ".");
    } else if (isIPv6Addr_(copy)) {
        result.type = kHex;
        // Expansion makes positions comparable: without it the 1 of fe80::1 would be the second
        // field instead of the eighth.
        result.fields = split(expandIPv6Addr_(copy), ":");
    } else if (isIPv4MappedAddr_(copy)) {
        result.type = kDecimal;
        result.fields = split(copy + 7, ".");
    } else if (!std::strchr(copy, '.') && !std::strchr(copy, ':')) {
        result.type = -1;
        result.fields.push_back(copy);
    }
    return result;
}

// Refuses signs, blanks and a 0x prefix, which strtol would accept.
bool onlyDigitsOf(const std::string& text, int type) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(type == kHex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    return true;
}

}  // namespace

// Lower-cases the caller's text in place, whether or not it matches, so the text must be writable.
// The mutual recursion with isIPv4Addr_ ends because each round moves 7 characters further on.
extern "C" int isIPv4MappedAddr_(char* text) {
    if (!text) return 0;
    for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return std::strncmp(text, "::ffff:", 7) == 0 && isIPv4Addr_(text + 7) ? 1 : 0;
}

extern "C" int isIPv4Addr_(char* text) {
    return text && std::strchr(text, '.') && !isIPv4MappedAddr_(text) ? 1 : 0;
}

extern "C" int isIPv6Addr_(const char* text) {
    return text && std::strchr(text, ':') && !std::strchr(text, '.') ? 1 : 0;
}

// Writes a terminator into text at the "::" and returns one static buffer that the next call
// overwrites; split copies the fields out of it before that can happen.
extern "C" char* expandIPv6Addr_(char* text) {
    static char expanded[kCopySize];
    expanded[0] = '\0';
    if (!text) return expanded;
    char* gap = std::strstr(text, "::");
    if (!gap) {
        std::strncpy(expanded, text, kCopySize - 1);
        expanded[kCopySize - 1] = '\0';
        return expanded;
    }
    *gap = '\0';
    std::string before = text;
    std::string after = gap + 2;
    auto fieldsOf = [](const std::string& part) {
        // A part has one field more than it has colons, and an empty part has none.
        return part.empty() ? 0 : static_cast<int>(std::count(part.begin(), part.end(), ':')) + 1;
    };
    std::string result = before;
    if (!before.empty()) result += ":";
    // For fe80::1 the two given fields leave six zeros, which gives fe80:0:0:0:0:0:0:1.
    for (int i = fieldsOf(before) + fieldsOf(after); i < 8; ++i) result += "0:";
    result += after;
    // With nothing after the gap, as in fe80::, the last zero leaves a colon that has no field
    // behind it.
    if (after.empty() && !result.empty() && result.back() == ':') result.pop_back();
    std::strncpy(expanded, result.c_str(), kCopySize - 1);
    expanded[kCopySize - 1] = '\0';
    return expanded;
}

extern "C" int validateRangeComponent_(const char* field, int type) {
    if (!field) return 0;
    const long limit = type == kHex ? 0xffff : 255;
    const int base = type == kHex ? 16 : 10;
    std::string text = field;
    size_t dash = text.find('-');
    // Without a dash both texts are the whole field, so "10" means 10 to 10. An empty side or "*"
    // keeps its default: "10-" is 10 to 255 in decimal, and "*" is the full range.
    std::string lowText = dash == std::string::npos ? text : text.substr(0, dash);
    std::string highText = dash == std::string::npos ? text : text.substr(dash + 1);
    long bounds[2] = {0, limit};
    const std::string* texts[2] = {&lowText, &highText};
    for (int i = 0; i < 2; ++i) {
        const std::string& t = *texts[i];
        if (t.empty() || t == "*") continue;
        // Enough digits to pass the limit are refused before converting.
        if (!onlyDigitsOf(t, type) || t.size() > 8) return 0;
        bounds[i] = std::strtol(t.c_str(), nullptr, base);
        // The limit depends on the type: "300" fails as decimal but passes as hexadecimal, where
        // it is 768.
        if (bounds[i] > limit) return 0;
    }
    return bounds[1] >= bounds[0] ? 1 : 0;
}

// A null filter, or one without patterns, is valid. A single bad pattern rejects the whole filter.
extern "C" int validateAddrRange(const char* filter) {
    const char* me = "validateAddrRange";
    if (!filter) return 1;
    for (const std::string& pattern : split(bounded(filter), " ")) {
        char copy[kCopySize];
        std::strncpy(copy, pattern.c_str(), kCopySize - 1);
        copy[kCopySize - 1] = '\0';
        const char* fieldsText = copy;
        const char* separator = ".";
        int type = kDecimal;
        size_t maxFields = 4;
        // The empty branch keeps the IPv4 settings made above.
        if (isIPv4Addr_(copy)) {
        } else if (isIPv6Addr_(copy)) {
            separator = ":";
            type = kHex;
            maxFields = 8;
            const char* gap = std::strstr(copy, "::");
            // Two gaps would leave open how many zero fields each stands for.
            if (gap && std::strstr(gap + 2, "::")) {
                logMessage_(LOG_ERR, "%s: invalid address range <%s>\n", me, pattern.c_str());
                return 0;
            }
            // A gap inside or at the end stands for at least one field, which leaves room for 7
            // written ones.
            if (gap && gap != copy) maxFields = 7;
        } else if (isIPv4MappedAddr_(copy)) {
            fieldsText = copy + 7;
        } else {
            // A bare field is checked as hexadecimal because that range also takes in the decimal
            // values up to 255; matchAddrWithFilter_ settles its meaning later. The empty
            // separator marks this case for the split below.
            separator = "";
            type = kHex;
            maxFields = 1;
        }
        std::vector<std::string> fields = *separator ? split(fieldsText, separator) : split(fieldsText, " ");
        // Reached by a pattern made of separators alone, such as "::".
        if (fields.empty()) {
            logMessage_(LOG_ERR, "%s: invalid address range <%s>\n", me, pattern.c_str());
            return 0;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i >= maxFields) {
                logMessage_(LOG_ERR, "%s: too many fields in address range <%s>", me, pattern.c_str());
                return 0;
            }
            if (!validateRangeComponent_(fields[i].c_str(), type)) {
                logMessage_(LOG_ERR, "%s: invalid address range <%s>\n", me, pattern.c_str());
                return 0;
            }
        }
    }
    return 1;
}

extern "C" int compareAddrValues(const char* field, const char* value, int type) {
    const char* me = "compareAddrValues";
    const bool logRange = (logclass & 0x40) != 0;
    const int base = type == kHex ? 16 : 10;
    // A null value becomes -1 and takes the same refusal as a negative number.
    long number = value ? std::strtol(value, nullptr, base) : -1;
    if (number < 0) {
        if (logRange) logMessage_(LOG_DEBUG3, "%s: Bad address value <%s>", me, value ? value : "");
        return 0;
    }
    // A null field acts as an empty one, open at both ends, and so accepts each non-negative
    // value.
    std::string text = field ? field : "";
    size_t dash = text.find('-');
    std::string lowText = dash == std::string::npos ? text : text.substr(0, dash);
    std::string highText = dash == std::string::npos ? text : text.substr(dash + 1);
    long low = boundValue(lowText, base, 0);
    // The upper default is LONG_MAX rather than the type's limit, since limits are checked in
    // validateRangeComponent_. With hexadecimal "a-1f" the bounds are 10 and 31, and the value
    // "10" (16) lies within them.
    long high = boundValue(highText, base, LONG_MAX);
    // A leading dash means an open lower bound, not a minus sign; a negative bound needs a second
    // dash, as in "5--3".
    if (high < 0 || low < 0) {
        if (logRange) logMessage_(LOG_DEBUG3, "%s: Bad high range value <%s>", me, (high < 0 ? highText : lowText).c_str());
        return 0;
    }
    if (logRange) logMessage_(LOG_DEBUG3, "%s: Low <%d> High <%d> Value <%d>", me, toInt(low), toInt(high), toInt(number));
    return low <= number && number <= high ? 1 : 0;
}

extern "C" int matchAddrWithFilter_(const char* filter, const char* address) {
    // A null filter accepts whatever address is given, while an empty one accepts none.
    if (!filter) return 1;
    if (!*filter || !address || !*address) return 0;
    Classified target = classify(bounded(address).c_str());
    // An address without a dot or colon has type -1 and matches no pattern.
    if (target.type <= 0) return 0;
    for (const std::string& text : split(bounded(filter), " ")) {
        Classified pattern = classify(text.c_str());
        if (pattern.type == -1) {
            const char* bare = pattern.fields[0].c_str();
            // "10" and "*" are valid decimal fields and take the address's own type, so they serve
            // both families. "ff" and "300" are valid as hexadecimal alone and apply to IPv6
            // addresses.
            bool decimalOrNotHex = validateRangeComponent_(bare, kDecimal) || !validateRangeComponent_(bare, kHex);
            pattern.type = decimalOrNotHex ? target.type : kHex;
        }
        if (pattern.type != target.type) continue;
        bool matched = true;
        // Only positions present on both sides are compared, so a short pattern is a prefix:
        // "10.1" matches 10.1.2.3. A "::" in a pattern is expanded to zeros first, so "fe80::"
        // asks for seven zero fields while "fe80:" matches by its first field.
        for (size_t i = 0; i < pattern.fields.size() && i < target.fields.size() && matched; ++i)
            matched = compareAddrValues(pattern.fields[i].c_str(), target.fields[i].c_str(), target.type) == 1;
        if (matched) return 1;
    }
    return 0;
}

// Gives 0 both when no filter was kept and when the environment could not be read.
extern "C" int hostNetFilterCount_(void) {
    return loadFilters() ? static_cast<int>(filterList().filters.size()) : 0;
}

extern "C" int matchAddrWithQrtHostNetFilter(const char* address) {
    const char* me = "matchAddrWithQrtHostNetFilter";
    if (!loadFilters()) return -1;
    const std::vector<std::string>& filters = filterList().filters;
    // Tested before the address, so without filters even a null address gives 0. That is also the
    // index of the first filter; hostNetFilterCount_ tells the two apart.
    if (filters.empty()) return 0;
    if (!address || !*address) return -1;
    const bool logComm = (logclass & LC_COMM) != 0;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (matchAddrWithFilter_(filters[i].c_str(), address)) {
            if (logComm)
                logMessage_(LOG_DEBUG, "%s: %s matched the filter %s, preferencial order is %d", me, address,
                            filters[i].c_str(), static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    if (logComm) logMessage_(LOG_DEBUG, "%s: Cannot find a match of %s in QRT_HOST_NET_FILTER", me, address);
    return -1;
}

extern "C" int addrListHasFamily_(const char* list, int family) {
    if (!list) return 0;
    if (family == 23) family = AF_INET6;  // the system's 23
    if (family != AF_INET && family != AF_INET6) return 0;
    for (const std::string& entry : split(bounded(list), " ")) {
        // A writable copy is needed because isIPv4Addr_ may lower-case its text.
        char a[kCopySize];
        std::strncpy(a, entry.c_str(), kCopySize - 1);
        a[kCopySize - 1] = '\0';
        const bool v4 = isIPv4Addr_(a) != 0;
        const bool v6 = isIPv6Addr_(a) != 0;
        const bool mapped = isIPv4MappedAddr_(a) != 0;
        // An entry with neither dot nor colon, such as a short host name, counts for both
        // families, as its form does not tell which one it has. A mapped address counts as IPv4
        // alone.
        if (family == AF_INET && (v4 || mapped || !v6)) return 1;
        if (family == AF_INET6 && (v6 || (!v4 && !mapped))) return 1;
    }
    return 0;
}
