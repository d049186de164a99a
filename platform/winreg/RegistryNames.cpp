/*
 * Turns names into single path parts and back: the key form adds to the value form's escapes, and
 * one decoder undoes both.
 */
#include "platform/winreg/RegistryNames.h"

#include <cctype>
#include <cstdlib>

namespace winreg {

std::string encodeValueName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

std::string encodeKeyName(const std::string& name) {
    std::string out = encodeValueName(name);
    if (!out.empty() && out[0] == '.') out.replace(0, 1, "%2E");
    // Never follows the replacement above, which leaves "%" in front.
    if (!out.empty() && out[0] == '=') out.replace(0, 1, "%3D");
    return out;
}

std::string decodeName(const std::string& fileName) {
    std::string out;
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] == '%' && i + 2 < fileName.size() &&
            std::isxdigit(static_cast<unsigned char>(fileName[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(fileName[i + 2]))) {
            out += static_cast<char>(std::strtol(fileName.substr(i + 1, 2).c_str(), nullptr, 16));
            // Skips the digits, and the output is not scanned again, so "50%252F" gives "50%2F"
            // and not "50/".
            i += 2;
        } else {
            out += fileName[i];
        }
    }
    return out;
}

}  // namespace winreg
