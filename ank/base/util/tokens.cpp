// Tokenizers: quoted tokens, shell words and configuration pairs.
#include "ank/base/util/baseutil.h"

#include "ank/base/support/qrt_log.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool tokensIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void freeTokens(std::vector<char*>& tokens) {
    for (char* t : tokens) std::free(t);
    tokens.clear();
}

}  // namespace

extern "C" int parseString2Tokens(const char* text, int extra, char*** tokens, int* count) {
    const char* me = "parseString2Tokens()";
    if (logclass & LC_TRACE) {
        logMessage_(LOG_DEBUG, "%s: Entering...", me);
        logMessage_(LOG_DEBUG, "%s: string=%s extra=%d", me, text ? text : "", extra);
    }
    if (!text || !tokens || !count) return -1;
    std::vector<char*> found;
    const char* p = text;
    while (true) {
        while (*p && tokensIsSpace(*p)) ++p;
        if (!*p) break;
        const char* start;
        size_t length;
        if (*p == '\'') {
            const char* close = std::strchr(p + 1, '\'');
            if (!close) {
                if (logclass & LC_TRACE) logMessage_(LOG_DEBUG, "%s: Unmatched '", me);
                freeTokens(found);
                return -2;
            }
            start = p + 1;
            length = static_cast<size_t>(close - start);
            p = close + 1;
        } else {
            start = p;
            length = std::strcspn(p, " '");
            p += length;
        }
        char* token = strndup(start, length);
        if (!token) {
            freeTokens(found);
            return -2;
        }
        found.push_back(token);
    }
    if (found.empty()) return -2;
    size_t slots = found.size() + (extra > 0 ? static_cast<size_t>(extra) : 0);
    char** array = static_cast<char**>(std::calloc(slots, sizeof(char*)));
    if (!array) {
        freeTokens(found);
        return -2;
    }
    std::memcpy(array, found.data(), found.size() * sizeof(char*));
    *tokens = array;
    *count = static_cast<int>(found.size());
    return *count;
}

extern "C" char* shellWord_(char* text, int* length) {
    if (!text) {
        if (length) *length = 0;
        return nullptr;
    }
    char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    char* start = p;
    if (*p == '\'' || *p == '"') {
        char quote = *p;
        char* close = std::strchr(p + 1, quote);
        p = close ? close : p + std::strlen(p);
    } else {
        while (*p && !std::strchr("; &><|\t", *p)) {
            if (*p == '\n') {
                ++p;
                break;
            }
            ++p;
        }
    }
    if (length) *length = static_cast<int>(p - start);
    return start;
}

extern "C" int replaceFirstWord_(const char* commandLine, const char* newWordSource, char* destination,
                                 int destinationSize) {
    if (!commandLine || !newWordSource || !destination || destinationSize < 1) return -1;
    std::string line(commandLine), source(newWordSource);
    int oldLength = 0, newLength = 0;
    char* oldWord = shellWord_(&line[0], &oldLength);
    char* newWord = shellWord_(&source[0], &newLength);
    size_t oldAt = static_cast<size_t>(oldWord - line.data());
    std::string result = line.substr(0, oldAt) + std::string(newWord, static_cast<size_t>(newLength)) +
                         line.substr(oldAt + static_cast<size_t>(oldLength));
    if (result.size() >= static_cast<size_t>(destinationSize)) return -1;
    std::memcpy(destination, result.c_str(), result.size() + 1);
    return 0;
}

extern "C" char* nextConfToken_(char** cursor) {
    static std::string token;
    if (!cursor || !*cursor) return nullptr;
    char* p = *cursor;
    if (*p == ':' || *p == '=' || *p == ' ') ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    size_t n = std::strcspn(p, ":=");
    token.assign(p, n);
    *cursor = p + n;
    return &token[0];
}

namespace {

// An integer part: empty (true, unchanged) or a whole decimal int.
bool readPart(const std::string& part, int* out) {
    if (part.empty()) return true;
    if (!isInteger_(part.c_str())) return false;
    *out = static_cast<int>(std::strtol(part.c_str(), nullptr, 10));
    return true;
}

}  // namespace

extern "C" int parsePair_(char** cursor, int* first, int* second) {
    if (!first || !second) return -1;
    *first = INT_MAX;
    *second = INT_MAX;
    char* token = nextConfToken_(cursor);
    if (!token || !*token) return 0;
    std::string text(token);
    size_t split = text.find_first_of(",/");
    std::string before = text.substr(0, split);
    std::string after = split == std::string::npos ? std::string() : text.substr(split + 1);
    if (before.empty() && after.empty()) return -1;
    if (!readPart(before, first) || !readPart(after, second)) return -1;
    return 0;
}
