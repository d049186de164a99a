/*
 * Joins and splits messaging URLs. buildUrl writes only the separators needed to keep the parts in
 * place, and parseUrl finds them again by position: first the "||" before the address, then each
 * "+" ahead of it.
 */
#include "messaging/core/MessagingUrl.h"

#include <cstring>

namespace tranzo {

namespace {
const char PREFIX[] = "tranzo:";
const size_t PREFIX_LENGTH = sizeof(PREFIX) - 1;
const char DEFAULT_DRIVER[] = "TCPIPv4";

bool empty(const char* text) { return text == nullptr || *text == '\0'; }
}  // namespace

int buildUrl(const char* address, const char* driver, const char* argument, const char* options, ACE_CString& url) {
    if (address == nullptr) return -1;
    url.clear();
    if (!empty(driver) || !empty(argument) || !empty(options)) {
        url += PREFIX;
        url += empty(driver) ? DEFAULT_DRIVER : driver;
        if (!empty(argument) || !empty(options)) {
            // Written for options alone too, so that they stay the third part: address "h:1" with
            // options "a=b" gives "tranzo:TCPIPv4++a=b||h:1".
            url += "+";
            if (!empty(argument)) url += argument;
        }
        if (!empty(options)) {
            url += "+";
            url += options;
        }
        url += "||";
    }
    url += address;
    return 0;
}

int parseUrl(const char* url, ACE_CString& address, ACE_CString& driver, ACE_CString& argument, ACE_CString& options) {
    if (url == nullptr) return -1;
    // Counts at most one character past the limit, enough to tell that a text is too long without
    // reading it all.
    const size_t length = strnlen(url, MAX_URL_LENGTH + 1);
    if (length > MAX_URL_LENGTH) return -1;
    if (std::strncmp(url, PREFIX, PREFIX_LENGTH) != 0) {
        address = url;
        return 0;
    }

    const char* parts = url + PREFIX_LENGTH;
    const char* bars = std::strstr(parts, "||");
    if (bars == nullptr) return -1;
    const size_t addressLength = std::strlen(bars + 2);
    if (addressLength == 0 || addressLength > MAX_ADDRESS_LENGTH) return -1;
    // All failures have returned by now, so a -1 leaves each output untouched.
    address = bars + 2;
    if (bars == parts) return 0;

    // A "+" separates parts only before the "||"; after it, it is the address's.
    const char* separators[3] = {nullptr, nullptr, nullptr};
    // In "TCPIPv4++a=b" the separators stand at 7 and 8: the argument between them is set to empty
    // and the options are "a=b". A third "+" ends the options, and the text from it to the "||" is
    // ignored.
    size_t found = 0;
    for (const char* p = parts; p < bars && found < 3; ++p)
        if (*p == '+') separators[found++] = p;

    const char* driverEnd = found > 0 ? separators[0] : bars;
    driver = ACE_CString(parts, driverEnd - parts);
    if (found == 0) return 0;

    const char* argumentStart = separators[0] + 1;
    if (argumentStart == bars) return 0;
    const char* argumentEnd = found > 1 ? separators[1] : bars;
    argument = ACE_CString(argumentStart, argumentEnd - argumentStart);
    if (found < 2) return 0;

    const char* optionsStart = separators[1] + 1;
    if (optionsStart == bars) return 0;
    const char* optionsEnd = found > 2 ? separators[2] : bars;
    options = ACE_CString(optionsStart, optionsEnd - optionsStart);
    return 0;
}

}  // namespace tranzo
