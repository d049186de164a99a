#include "common/xml/VorXmlUtil.h"

namespace vor {

void expandVariables(ACE_CString& text, NameValueMap variables) {
    if (text.length() == 0 || variables.empty()) return;
    for (const auto& variable : variables) {
        const ACE_CString pattern = "${" + variable.first + "}";
        size_t at = text.find(pattern);
        while (at != ACE_CString::npos) {
            text = text.substring(0, at) + variable.second + text.substring(at + pattern.length());
            // Go on after the inserted value, so a value naming itself is not expanded again.
            at = text.find(pattern, at + variable.second.length());
        }
    }
}

}  // namespace vor
