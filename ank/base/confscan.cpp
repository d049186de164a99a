// Least form of the configuration scanners: readConfLine_ and nextWord_.
#include "confscan.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char* g_line = nullptr;

}  // namespace

extern "C" char* readConfLine_(FILE* stream, int withComments) {
    std::free(g_line);
    g_line = nullptr;
    if (!stream) return nullptr;
    std::string line;
    bool inQuotes = false;
    bool readAny = false;
    int c;
    while ((c = std::fgetc(stream)) != EOF) {
        readAny = true;
        if (c == '\n') break;
        if (c == '"') inQuotes = !inQuotes;
        if (withComments && c == '#' && !inQuotes) {
            while ((c = std::fgetc(stream)) != EOF && c != '\n') {
            }
            break;
        }
        if (withComments && c == '\\') {
            int next = std::fgetc(stream);
            if (next == EOF) break;
            if (isWhite(next)) {
                line += ' ';
                continue;
            }
            line += '\\';
            c = next;
            if (c == '"') inQuotes = !inQuotes;
        }
        line += isWhite(c) ? ' ' : static_cast<char>(c);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!readAny) return nullptr;
    g_line = strdup(line.c_str());
    return g_line;
}

extern "C" char* nextWord_(char** cursor) {
    static char word[4096];
    if (!cursor || !*cursor) return nullptr;
    char* p = *cursor;
    while (*p && isWhite(static_cast<unsigned char>(*p))) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    size_t n = 0;
    while (p[n] && !isWhite(static_cast<unsigned char>(p[n])) && n < sizeof(word) - 1) ++n;
    std::memcpy(word, p, n);
    word[n] = '\0';
    *cursor = p + n;
    return word;
}
