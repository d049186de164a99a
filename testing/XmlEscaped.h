#ifndef TESTING_XMLESCAPED_H
#define TESTING_XMLESCAPED_H

// Text put into a request a test writes by hand as element content or an
// attribute value: the markup characters as references.

#include <string>

namespace testing_util {

inline std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace testing_util

#endif
