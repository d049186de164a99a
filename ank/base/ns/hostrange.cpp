// Host-name comparison and range patterns.
#include "ank/base/ns/hostfile.h"

#include "ank/base/ns/ns_internal.h"
#include "ank/base/support/qrt_log.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Compares host names and works with range patterns such as node[1-3,7], testing whether a name
// belongs to one or stepping through its names. checkRangeSyntax is the gate: both range functions
// call it before splitting, and the helpers rely on what it accepted and report no errors of their
// own. Letters and numbers share one path, since an index is held as a long, either a character
// code or a decimal value. Nothing is kept between calls; the position of a walk is the name in
// the caller's buffer.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// The parts of a pattern that checkRangeSyntax accepted.
struct Range {
    std::string prefix;
    std::string list;  // between the brackets
};

// Cuts at the first [ and the last non-blank character, which checkRangeSyntax has found to be ].
// In node[1-3,7] these are at 4 and 10, so the prefix is node and the list is the 10 - 4 - 1 = 5
// characters 1-3,7.
bool splitPattern(const char* pattern, Range& range) {
    while (isBlank(*pattern)) ++pattern;
    const char* open = std::strchr(pattern, '[');
    std::string text(pattern);
    size_t end = text.find_last_not_of(" \t");
    if (!open || end == std::string::npos) return false;
    range.prefix.assign(pattern, open);
    range.list = text.substr(static_cast<size_t>(open - pattern) + 1, end - static_cast<size_t>(open - pattern) - 1);
    return true;
}

// An index: a decimal number or a letter's code, with its kind.
struct Index {
    long value = 0;
    bool letter = false;
};

Index readIndex(const std::string& field) {
    std::string f = trimmed(field);
    Index i;
    if (!f.empty() && std::isdigit(static_cast<unsigned char>(f[0]))) {
        i.value = std::strtol(f.c_str(), nullptr, 10);
    } else if (!f.empty()) {
        i.letter = true;
        i.value = static_cast<unsigned char>(f[0]);
    }
    return i;
}

// The index of a name after the prefix: the decimal number there (what
// follows it is not looked at), else the character.
bool nameIndex(const char* name, const std::string& prefix, Index& index) {
    while (isBlank(*name)) ++name;
    size_t n = std::strlen(name);
    if (n <= prefix.size() || std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    const char* at = name + prefix.size();
    if (std::isdigit(static_cast<unsigned char>(*at))) {
        index.value = std::strtol(at, nullptr, 10);
    } else {
        index.letter = true;
        index.value = static_cast<unsigned char>(*at);
    }
    return true;
}

// Returns at least one item even for an empty list, so nextAlphaNumericRange can read list[0].
// Empty parts are kept: 1,,2 gives three items, and the empty one makes checkRangeSyntax refuse
// the pattern.
std::vector<std::string> items(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

void writeName(char* buffer, const std::string& prefix, const Index& index) {
    std::string name = prefix;
    if (index.letter)
        name += static_cast<char>(index.value);
    else
        name += std::to_string(index.value);
    // The buffer's size is not known here, so the caller must provide room for prefix, index and
    // terminator.
    std::strcpy(buffer, name.c_str());
}

}  // namespace

extern "C" int hostNamesMatch_(const char* a, const char* b) {
    if (!a || !b) return 0;
    size_t la = std::strlen(a), lb = std::strlen(b);
    size_t n = la < lb ? la : lb;
    if (strncasecmp(a, b, n) != 0) return 0;
    // For node1 and node1.lab n is 5: one name ends there and the other has a dot, so they match.
    // node10 has a 0 at that place and does not match node1.
    return (a[n] == '\0' || a[n] == '.') && (b[n] == '\0' || b[n] == '.') ? 1 : 0;
}

extern "C" int chkRangeField(const char* field) {
    const char* me = "chkRangeField";
    std::string f = trimmed(field ? field : "");
    if (f.empty()) {
        if (nsTrace_()) nsLog_(LOG_ERR, "%s: range min/max Field cannot be NULL", me);
        return -1;
    }
    bool digits = false;
    for (size_t i = 0; i < f.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(f[i]);
        if (std::isdigit(c)) {
            digits = true;
        } else if (std::isalpha(c)) {
            if (digits) {
                if (nsTrace_()) nsLog_(LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", me, f.c_str());
                return -1;
            }
            if (f.size() != 1) {
                if (nsTrace_()) nsLog_(LOG_ERR, "%s: Alphabetical field can only be one letter", me);
                return -1;
            }
        } else {
            if (nsTrace_())
                nsLog_(LOG_ERR,
                       "%s: %s contains illegal range specification, no white spaces between values is allowed", me,
                       f.c_str());
            return -1;
        }
    }
    return digits ? 0 : 1;
}

extern "C" int checkRangeSyntax(const char* pattern) {
    const char* me = "checkRangeSyntax";
    if (!pattern || !*pattern) return 0;
    while (isBlank(*pattern)) ++pattern;
    const char* open = std::strchr(pattern, '[');
    if (!open) {
        if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: %s does not contain [, skip the syntax check.", me, pattern);
        return 0;
    }
    if (open == pattern) {
        if (nsTrace_()) nsLog_(LOG_ERR, "%s: %s does not contain a name", me, pattern);
        return 0;
    }
    const char* close = std::strchr(pattern, ']');
    std::string text(pattern);
    size_t last = text.find_last_not_of(" \t");
    // Looks only at the first ] and the last non-blank character. A second bracket pair, as in
    // a[1]b[2], passes here and is refused later, when chkRangeField meets the ] inside a field.
    if ((close && close < open) || text[last] != ']') {
        if (nsTrace_()) nsLog_(LOG_ERR, "%s: [] do not match in %s", me, pattern);
        return 0;
    }
    Range range;
    splitPattern(pattern, range);
    if (range.list.empty()) {
        if (nsTrace_()) nsLog_(LOG_ERR, "%s: %s contains NULL range specification", me, pattern);
        return 0;
    }
    // These flags span all items, so the kinds must agree over the whole pattern: a-c,5 is refused
    // although each item is valid by itself.
    bool letters = false, numbers = false;
    for (const std::string& item : items(range.list)) {
        std::vector<std::string> fields;
        size_t dash = item.find('-');
        if (dash == std::string::npos) {
            fields.push_back(item);
        } else {
            // A second dash is refused here, while 1- fails below because its second field is
            // empty.
            if (item.find('-', dash + 1) != std::string::npos) return 0;
            fields.push_back(item.substr(0, dash));
            fields.push_back(item.substr(dash + 1));
        }
        for (const std::string& field : fields) {
            int kind = chkRangeField(field.c_str());
            if (kind < 0) return 0;
            (kind == 1 ? letters : numbers) = true;
            if (letters && numbers) {
                if (nsTrace_()) nsLog_(LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", me, pattern);
                return 0;
            }
        }
    }
    return 1;
}

extern "C" int isInAlphaNumericRange(const char* name, const char* pattern) {
    if (!name || !checkRangeSyntax(pattern)) return 0;
    Range range;
    Index index;
    if (!splitPattern(pattern, range) || !nameIndex(name, range.prefix, index)) return 0;
    // rack[a-d] holds rackc because the code 99 lies between 97 and 100. Numbers compare by value
    // too, so node07 is found under the item 7.
    for (const std::string& item : items(range.list)) {
        size_t dash = item.find('-');
        Index low = readIndex(item.substr(0, dash));
        if (dash == std::string::npos) {
            if (low.value == index.value) return 1;
        } else {
            Index high = readIndex(item.substr(dash + 1));
            if (index.value >= low.value && index.value <= high.value) return 1;
        }
    }
    return 0;
}

extern "C" char* nextAlphaNumericRange(char* buffer, const char* pattern) {
    if (!buffer || !pattern) return nullptr;
    // A plain name or an invalid pattern is walked as one name: the first call copies it
    // unchanged, and the next, finding the buffer filled, ends the walk.
    if (!checkRangeSyntax(pattern)) {
        if (*buffer) return nullptr;
        std::strcpy(buffer, pattern);
        return buffer;
    }
    Range range;
    splitPattern(pattern, range);
    std::vector<std::string> list = items(range.list);
    if (!*buffer) {
        size_t dash = list[0].find('-');
        Index first = readIndex(list[0].substr(0, dash));
        writeName(buffer, range.prefix, first);
        return buffer;
    }
    Index current;
    if (!nameIndex(buffer, range.prefix, current)) return nullptr;
    // Once passed is set and the current item offers no successor, the following item's start is
    // the next name. For node[1-3,7], node1 leads to node2 because 2 lies within 1 to 3. After
    // node3, 4 is out of range but 3 equals high, so the item 7 gives node7; after that no item is
    // left and the result is null.
    bool passed = false;
    for (const std::string& item : list) {
        size_t dash = item.find('-');
        Index start = readIndex(item.substr(0, dash));
        if (passed) {
            writeName(buffer, range.prefix, start);
            return buffer;
        }
        if (start.value == current.value) passed = true;
        if (dash != std::string::npos) {
            Index high = readIndex(item.substr(dash + 1));
            long next = current.value + 1;
            if (next >= start.value && next <= high.value) {
                // Copying high carries its letter flag along, so the successor of b is written as
                // c and not as 99.
                Index n = high;
                n.value = next;
                writeName(buffer, range.prefix, n);
                return buffer;
            }
            if (current.value == high.value) passed = true;
        }
    }
    return nullptr;
}
