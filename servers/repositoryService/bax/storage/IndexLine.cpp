/*
 * Cuts, tests and searches "|"-separated lines, keeping no state between calls. A caller peels
 * fields off the front with takeField until it returns false; what then remains is the last field.
 * nameOf and findLine agree that a line without "|" has the empty name.
 */
#include "servers/repositoryService/bax/storage/IndexLine.h"

#include <cstring>

namespace indexline {

ACE_CString nameOf(const ACE_CString& line) {
    ACE_CString::size_type bar = line.find('|');
    return bar == ACE_CString::npos ? ACE_CString() : line.substring(0, bar);
}

bool takeField(ACE_CString& rest, ACE_CString& field) {
    ACE_CString::size_type bar = rest.find('|');
    if (bar == ACE_CString::npos) return false;
    field = rest.substring(0, bar);
    // The bar goes with the field, so "a||c" leaves "|c", and the next call yields an empty field.
    rest = rest.substring(bar + 1);
    return true;
}

bool breaksLine(const ACE_CString& text) {
    for (ACE_CString::size_type i = 0; i < text.length(); ++i) {
        const char c = text[i];
        if (c == '|' || c == '\r' || c == '\n' || c == '\0') return true;
    }
    return false;
}

int findLine(const std::vector<ACE_CString>& lines, const ACE_CString& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        ACE_CString::size_type bar = lines[i].find('|');
        // A line without "|" has the empty name.
        ACE_CString::size_type end = bar == ACE_CString::npos ? 0 : bar;
        // The lengths are compared first, so "edit" does not match a line beginning "editor|".
        if (end == name.length() && std::memcmp(lines[i].c_str(), name.c_str(), end) == 0) return static_cast<int>(i);
    }
    return -1;
}

ACE_CString fileIn(const ACE_CString& directory, const char* name) {
    if (directory.length() == 0) return ACE_CString();
    return directory + "/" + name;
}

}  // namespace indexline
