// Significant lines and blank-delimited tokens, in static buffers.
#include "sysprims.h"

#include <cstdio>
#include <cstring>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

char g_line[512];
char g_token[4096];

}  // namespace

extern "C" char* readSignificantLine_(FILE* file) {
    while (std::fgets(g_line, sizeof(g_line), file)) {
        char* start = g_line;
        while (blank(*start)) ++start;
        if (*start == '#' || *start == '\n' || *start == '\r' || *start == '\0') continue;
        return start;
    }
    return nullptr;
}

extern "C" char* nextToken_(char** cursor) {
    if (!cursor || !*cursor) return nullptr;
    char* at = *cursor;
    while (blank(*at) || *at == '\n' || *at == '\r') ++at;
    if (*at == '\0') {
        *cursor = at;
        return nullptr;
    }
    size_t length = 0;
    while (at[length] && !blank(at[length]) && at[length] != '\n' && at[length] != '\r') ++length;
    const size_t kept = length < sizeof(g_token) - 1 ? length : sizeof(g_token) - 1;
    std::memcpy(g_token, at, kept);
    g_token[kept] = '\0';
    *cursor = at + length;
    return g_token;
}
