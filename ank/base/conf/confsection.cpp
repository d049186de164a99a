// Configuration text scanning: the orchestration client's family and the
// section parser.
#include "ank/base/conf/confscan.h"

#include "ank/base/conf/confscan_internal.h"
#include "ank/base/support/rud_log.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

using confscan::isWhite;

namespace {

char* g_sectionLine = nullptr;
char* g_delimValue = nullptr;

bool takeWordInto(char** cursor, char* buffer, size_t capacity) {
    if (!cursor || !*cursor || !buffer) return false;
    char* p = *cursor;
    while (*p && isWhite(static_cast<unsigned char>(*p))) ++p;
    *cursor = p;
    if (!*p) return false;
    size_t n = 0;
    while (p[n] && !isWhite(static_cast<unsigned char>(p[n])) && n < capacity - 1) ++n;
    std::memcpy(buffer, p, n);
    buffer[n] = '\0';
    *cursor = p + n;
    return true;
}

void freeValues(SectionColumn* columns) {
    for (SectionColumn* c = columns; c->key; ++c) {
        std::free(c->value);
        c->value = nullptr;
    }
}

}  // namespace

extern "C" char* nextWordAt_(char** cursor) {
    static char word[4096];
    return takeWordInto(cursor, word, sizeof(word)) ? word : nullptr;
}

extern "C" char* nextWordInto_(char** cursor, char* buffer) {
    return takeWordInto(cursor, buffer, static_cast<size_t>(-1)) ? buffer : nullptr;
}

extern "C" char* readSectionLineC_(FILE* stream, int* lineCount, int withComments) {
    std::free(g_sectionLine);
    g_sectionLine = nullptr;
    if (!stream) return nullptr;
    std::string line;
    if (!confscan::readLogicalLine([stream] { return std::fgetc(stream); }, lineCount, withComments != 0,
                                   confscan::LineStyle::Section, line))
        return nullptr;
    g_sectionLine = strdup(line.c_str());
    if (!g_sectionLine) rud_errno = 2;
    return g_sectionLine;
}

extern "C" char* readSectionLine_(FILE* stream, int withComments) {
    static int lineCount = 0;
    return readSectionLineC_(stream, &lineCount, withComments);
}

extern "C" int growBuffer_(char** buffer, int* size, int step) {
    if (!buffer || !size || step <= 0 || *size < 0) return -1;
    char* grown = static_cast<char*>(std::realloc(*buffer, static_cast<size_t>(*size) + static_cast<size_t>(step)));
    if (!grown) return -1;
    *buffer = grown;
    *size += step;
    return 0;
}

extern "C" char* readLineInto_(FILE* stream, int* lineCount, int withComments, char** buffer, int* size) {
    if (!stream || !buffer || !size) {
        rud_errno = 1;
        return nullptr;
    }
    std::string line;
    if (!confscan::readLogicalLine([stream] { return std::fgetc(stream); }, lineCount, withComments != 0,
                                   confscan::LineStyle::Into, line))
        return nullptr;
    while (!*buffer || static_cast<size_t>(*size) < line.size() + 1) {
        if (growBuffer_(buffer, size, 1024) < 0) {
            rud_errno = 2;
            return nullptr;
        }
    }
    std::memcpy(*buffer, line.c_str(), line.size() + 1);
    return *buffer;
}

namespace {

// The value at the cursor and how it ended.
char* delimValue(char** cursor, int open, int close, confscan::ValueResult& result) {
    const confscan::ValueRules rules{nextWordAt_, false, false};
    char* word = nullptr;
    std::string value;
    result = confscan::nextValue(cursor, open, close, rules, word, value);
    switch (result) {
    case confscan::ValueResult::Word:
        return word;
    case confscan::ValueResult::NoWord:
    case confscan::ValueResult::NoClose:
        return nullptr;
    case confscan::ValueResult::Value:
        break;
    }
    std::free(g_delimValue);
    g_delimValue = strdup(value.c_str());
    if (!g_delimValue) rud_errno = 2;
    return g_delimValue;
}

}  // namespace

extern "C" char* nextDelimValue_(char** cursor, int open, int close) {
    confscan::ValueResult result;
    return delimValue(cursor, open, close, result);
}

extern "C" char* nextParenValue_(char** cursor) { return nextDelimValue_(cursor, '(', ')'); }

extern "C" char* trimBlanks_(char* text) {
    if (!text) return text;
    char* start = text;
    while (*start && isWhite(static_cast<unsigned char>(*start))) ++start;
    size_t length = std::strlen(start);
    while (length > 0 && isWhite(static_cast<unsigned char>(start[length - 1]))) --length;
    std::memmove(text, start, length);
    text[length] = '\0';
    return text;
}

extern "C" char* nextSection_(FILE* stream, int* lineCount) {
    char* line;
    while ((line = readSectionLineC_(stream, lineCount, 1))) {
        char* cursor = line;
        char* word = nextWordAt_(&cursor);
        if (word && strcasecmp(word, "begin") == 0) {
            while (*cursor && isWhite(static_cast<unsigned char>(*cursor))) ++cursor;
            return cursor;
        }
    }
    return nullptr;
}

extern "C" int mapSectionHeader_(SectionColumn* columns, char* headerLine, int mandatory) {
    if (!columns || !headerLine) {
        rud_errno = 1;
        return 0;
    }
    for (SectionColumn* c = columns; c->key; ++c) c->position = -1;
    char* cursor = headerLine;
    int index = 0;
    for (char* word; (word = nextWordAt_(&cursor)); ++index) {
        SectionColumn* match = nullptr;
        for (SectionColumn* c = columns; c->key && !match; ++c)
            if (strcasecmp(c->key, word) == 0) match = c;
        if (!match || match->position != -1) return 0;  // unknown, or named twice
        match->position = index;
    }
    if (mandatory)
        for (SectionColumn* c = columns; c->key; ++c)
            if (c->position < 0) return 0;
    return 1;
}

extern "C" int isSectionEnd_(char* line, const char* fileName, int* lineCount, const char* sectionName) {
    if (!line) return 0;
    char* cursor = line;
    char* word = nextWordAt_(&cursor);
    if (!word || strcasecmp(word, "end") != 0) return 0;
    const char* file = fileName ? fileName : "";
    const char* section = sectionName ? sectionName : "";
    const int lineNumber = lineCount ? *lineCount : 0;
    char* name = nextWordAt_(&cursor);
    if (!name)
        rud_logMessage(3, "%s(%d): section %s ended without section name, ignored", file, lineNumber, section);
    else if (strcasecmp(name, section) != 0)
        rud_logMessage(3, "%s(%d): section %s ended with wrong section name %s,ignored", file, lineNumber, section,
                       name);
    return 1;
}

extern "C" int readSectionValues_(SectionColumn* columns, char** cursor) {
    if (!columns || !cursor) {
        rud_errno = 1;
        return -1;
    }
    freeValues(columns);
    int named = 0;
    for (SectionColumn* c = columns; c->key; ++c)
        if (c->position >= 0) ++named;
    int index = 0;
    bool failed = false;
    while (!failed) {
        confscan::ValueResult result;
        char* value = delimValue(cursor, '(', ')', result);
        if (result == confscan::ValueResult::NoWord) break;
        SectionColumn* target = nullptr;
        for (SectionColumn* c = columns; c->key && !target; ++c)
            if (c->position == index) target = c;
        // One value too many, an unclosed bracket or no memory.
        failed = !value || !target;
        if (!failed) {
            target->value = strdup(std::strcmp(value, "-") == 0 ? "" : value);
            failed = !target->value;
            if (failed) rud_errno = 2;
        }
        ++index;
    }
    if (failed || index != named) {
        freeValues(columns);
        return -1;
    }
    return 0;
}
