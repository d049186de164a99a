/*
 * Both functions work byte by byte and leave bytes above 127 intact or percent-encoded, so UTF-8
 * text survives either way.
 */
#include "CLI_R/keloconsole/HtmlText.h"

#include <cctype>
#include <cstdio>

namespace console {

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string escapeQueryValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A plain char may be negative, which isalnum does not accept and which would print as
        // more than two hex digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two digits and the closing null: a space becomes %20.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        }
    }
    return out;
}

}  // namespace console
