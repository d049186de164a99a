// Configuration text scanning: the base library's family and the machinery
// both families share.
#include "ank/base/conf/confscan.h"

#include "ank/base/conf/confscan_internal.h"
#include "ank/base/util/mbtext.h"
#include "ank/base/support/qrt_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace confscan {

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

namespace {

char fold(int c) { return isWhite(c) ? ' ' : static_cast<char>(c); }

void skipToLineEnd(const std::function<int()>& getc, int* lineCount) {
    int c;
    while ((c = getc()) != EOF && c != '\n') {
    }
    if (c == '\n' && lineCount) ++*lineCount;
}

// One physical read; true when it ended at a newline.
bool readOnce(const std::function<int()>& getc, int* lineCount, bool withComments, LineStyle style,
              std::string& out) {
    bool inQuotes = false;
    int c;
    while ((c = getc()) != EOF) {
        if (c == '\n') {
            if (lineCount) ++*lineCount;
            return true;
        }
        if (style != LineStyle::Section && c == '"') inQuotes = !inQuotes;
        if (withComments && c == '#' && (style == LineStyle::Section || !inQuotes)) {
            skipToLineEnd(getc, lineCount);
            return true;
        }
        const bool escapes = style == LineStyle::Section || withComments;
        if (escapes && c == '\\') {
            const int next = getc();
            if (next == EOF) return false;
            if (next == '\n') {
                if (lineCount) ++*lineCount;
                if (style != LineStyle::Into) out += ' ';
                continue;
            }
            if (style == LineStyle::Conf && isWhite(next)) {
                out += ' ';
                continue;
            }
            if (style != LineStyle::Section) out += '\\';
            out += fold(next);
            continue;
        }
        out += fold(c);
    }
    return false;
}

}  // namespace

bool readLogicalLine(const std::function<int()>& getc, int* lineCount, bool withComments, LineStyle style,
                     std::string& out) {
    while (true) {
        out.clear();
        const bool endedAtNewline = readOnce(getc, lineCount, withComments, style, out);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!endedAtNewline && out.empty()) return false;
        if (style == LineStyle::Section && out.empty()) continue;  // empty lines are skipped
        return true;
    }
}

namespace {

// The end of the value in text: the first close at depth 0 (nested), or
// any close (plain); npos while there is none. Trail bytes of double-byte
// characters are never taken for brackets.
size_t findClose(const std::string& text, int open, int close, const ValueRules& rules, int* depthOut) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (rules.nested && c == open) {
            ++depth;
        } else if (c == close) {
            if (!rules.nested || depth == 0) return i;
            --depth;
        }
        if (rules.doubleByteAware && isDbcsChar_(&text[i])) ++i;
    }
    if (depthOut) *depthOut = depth;
    return std::string::npos;
}

}  // namespace

ValueResult nextValue(char** cursor, int open, int close, const ValueRules& rules, char*& word, std::string& value) {
    word = rules.nextWord(cursor);
    if (!word) return ValueResult::NoWord;
    if (static_cast<unsigned char>(word[0]) != open) return ValueResult::Word;
    if (word[1] == '\0') {
        word = rules.nextWord(cursor);
        if (!word) return ValueResult::NoClose;
        value = word;
    } else {
        value = word + 1;
    }
    size_t end;
    while ((end = findClose(value, open, close, rules, nullptr)) == std::string::npos) {
        char* next = rules.nextWord(cursor);
        if (!next) return ValueResult::NoClose;
        if (static_cast<unsigned char>(next[0]) == close && next[1] == '\0') {
            int depth = 0;
            findClose(value, open, close, rules, &depth);
            if (depth == 0) return ValueResult::Value;
        }
        value += ' ';
        value += next;
    }
    if (!rules.nested) {
        // Cut at the last close of the collected text.
        const char* last = rules.doubleByteAware ? mbStrRChr_(value.c_str(), close) : std::strrchr(value.c_str(), close);
        end = static_cast<size_t>(last - value.c_str());
    }
    value.resize(end);
    return ValueResult::Value;
}

}  // namespace confscan

using confscan::isWhite;

namespace {

// Copies the word at the cursor into buffer (at most capacity - 1
// characters; the rest of a longer word stays at the cursor). Stops at
// white space and at any character of stops. False when nothing but white
// space is left.
bool takeWord(char** cursor, char* buffer, size_t capacity, const char* stops) {
    if (!cursor || !*cursor) return false;
    char* p = *cursor;
    while (*p && isWhite(static_cast<unsigned char>(*p))) ++p;
    *cursor = p;
    if (!*p) return false;
    size_t n = 0;
    while (p[n] && !isWhite(static_cast<unsigned char>(p[n])) && !(stops && std::strchr(stops, p[n])) &&
           n < capacity - 1)
        ++n;
    std::memcpy(buffer, p, n);
    buffer[n] = '\0';
    *cursor = p + n;
    return true;
}

// The heap buffer each line reader owns: replaced at every call.
char* keep(char*& slot, const std::string& text) {
    std::free(slot);
    slot = strdup(text.c_str());
    return slot;
}

char* g_confLine = nullptr;
char* g_strLine = nullptr;
char* g_fastLine = nullptr;
char* g_value = nullptr;

char* baseValue(char** cursor, int open, int close, bool nested) {
    qserrno = 0;
    const confscan::ValueRules rules{nextWord_, nested, true};
    char* word = nullptr;
    std::string value;
    switch (confscan::nextValue(cursor, open, close, rules, word, value)) {
    case confscan::ValueResult::Word:
        return word;
    case confscan::ValueResult::NoWord:
        return nullptr;
    case confscan::ValueResult::NoClose:
        qserrno = 68;
        return nullptr;
    case confscan::ValueResult::Value:
        break;
    }
    std::free(g_value);
    g_value = strdup(value.c_str());
    if (!g_value) qserrno = 23;
    return g_value;
}

struct RawBuffer {
    char data[32768];
    int fd = -1;
    ssize_t length = 0;
    ssize_t next = 0;
    // What the buffer was read from: a descriptor number is reused once its
    // file is closed, so the number alone does not say the leftovers are its.
    dev_t device = 0;
    ino_t inode = 0;
    off_t offsetAfter = -1;
};
RawBuffer g_raw;

void forgetRawBuffer(int fd) {
    g_raw.fd = fd;
    g_raw.length = g_raw.next = 0;
}

// Whether the leftovers were read from this open file and nothing moved it since.
bool rawLeftoversBelongTo(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return false;
    return info.st_dev == g_raw.device && info.st_ino == g_raw.inode && ::lseek(fd, 0, SEEK_CUR) == g_raw.offsetAfter;
}

}  // namespace

extern "C" char* nextWord_(char** cursor) {
    static char word[4096];
    return takeWord(cursor, word, sizeof(word), nullptr) ? word : nullptr;
}

extern "C" char* nextListWord_(char** cursor) {
    static char word[2048];
    return takeWord(cursor, word, sizeof(word), ",[]") ? word : nullptr;
}

extern "C" char* nextDelimToken_(char** cursor, const char* delimiters) {
    static char token[2048];
    if (!cursor || !*cursor || !delimiters) return nullptr;
    char* p = *cursor;
    while (*p && std::strchr(delimiters, *p)) ++p;
    *cursor = p;
    if (!*p) return nullptr;
    size_t n = 0;
    while (p[n] && !std::strchr(delimiters, p[n]) && n < sizeof(token) - 1) ++n;
    std::memcpy(token, p, n);
    token[n] = '\0';
    *cursor = p + n;
    return token;
}

extern "C" int charInSet_(int c, const char* set) { return set && c != 0 && std::strchr(set, c) ? 1 : 0; }

extern "C" char* nextValueQ_(char** cursor, int open, int close) { return baseValue(cursor, open, close, false); }

extern "C" char* nextNestedValue_(char** cursor, int open, int close) { return baseValue(cursor, open, close, true); }

extern "C" int getQuotedString_(const char* text, char* out) {
    if (!text || !out) return -1;
    const char* start = std::strchr(text, '"');
    if (!start) return -1;
    char* o = out;
    for (const char* p = start + 1; *p; ++p) {
        if (*p != '"') {
            *o++ = *p;
            continue;
        }
        if (p[1] == '"') {
            *o++ = '"';
            ++p;
            continue;
        }
        *o = '\0';
        return static_cast<int>(p + 1 - text);
    }
    *o = '\0';
    return -1;
}

extern "C" int putQuotedString_(FILE* stream, const char* text) {
    if (!stream || !text) return -1;
    std::string quoted = " \"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"') quoted += '"';
        quoted += *p;
    }
    quoted += '"';
    return std::fputs(quoted.c_str(), stream) < 0 ? -1 : 0;
}

extern "C" char* readConfLineC_(FILE* stream, int* lineCount, int withComments) {
    if (!stream) return nullptr;
    std::string line;
    if (!confscan::readLogicalLine([stream] { return std::fgetc(stream); }, lineCount, withComments != 0,
                                   confscan::LineStyle::Conf, line)) {
        std::free(g_confLine);
        g_confLine = nullptr;
        return nullptr;
    }
    return keep(g_confLine, line);
}

extern "C" char* readConfLine_(FILE* stream, int withComments) {
    static int lineCount = 0;
    return readConfLineC_(stream, &lineCount, withComments);
}

extern "C" int strGetc_(char** cursor) {
    if (!cursor || !*cursor || **cursor == '\0') return EOF;
    return static_cast<unsigned char>(*(*cursor)++);
}

extern "C" char* readConfLineStrC_(char** cursor, int* lineCount, int withComments) {
    if (!cursor || !*cursor) return nullptr;
    std::string line;
    if (!confscan::readLogicalLine([cursor] { return strGetc_(cursor); }, lineCount, withComments != 0,
                                   confscan::LineStyle::Conf, line)) {
        std::free(g_strLine);
        g_strLine = nullptr;
        return nullptr;
    }
    return keep(g_strLine, line);
}

extern "C" int bufGetc_(FILE* stream) {
    if (!stream) return EOF;
    const int fd = fileno(stream);
    if (fd != g_raw.fd) forgetRawBuffer(fd);  // another stream: start afresh
    if (g_raw.next >= g_raw.length) {
        ssize_t n;
        do {
            n = ::read(fd, g_raw.data, sizeof(g_raw.data));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            g_raw.length = g_raw.next = 0;
            return EOF;
        }
        g_raw.length = n;
        g_raw.next = 0;
        struct stat info;
        if (::fstat(fd, &info) == 0) {
            g_raw.device = info.st_dev;
            g_raw.inode = info.st_ino;
        }
        g_raw.offsetAfter = ::lseek(fd, 0, SEEK_CUR);
    }
    return static_cast<unsigned char>(g_raw.data[g_raw.next++]);
}

extern "C" char* readConfLineFast_(FILE* stream, int* lineCount, int withComments) {
    if (!stream) return nullptr;
    // Checked once a line rather than once a character.
    if (g_raw.next < g_raw.length && !rawLeftoversBelongTo(fileno(stream))) forgetRawBuffer(fileno(stream));
    std::string line;
    if (!confscan::readLogicalLine([stream] { return bufGetc_(stream); }, lineCount, withComments != 0,
                                   confscan::LineStyle::Conf, line)) {
        std::free(g_fastLine);
        g_fastLine = nullptr;
        return nullptr;
    }
    return keep(g_fastLine, line);
}

extern "C" char* readNonBlankLine_(FILE* stream, int* lineCount, int withComments) {
    char* line;
    while ((line = readConfLineC_(stream, lineCount, withComments)) && !*line) {
    }
    return line;
}

extern "C" char* readNonBlankLineStr_(char** cursor, int* lineCount, int withComments) {
    char* line;
    while ((line = readConfLineStrC_(cursor, lineCount, withComments)) && !*line) {
    }
    return line;
}

extern "C" void removeNewlines_(char* text) {
    if (!text) return;
    char* out = text;
    for (const char* p = text; *p; ++p)
        if (*p != '\n') *out++ = *p;
    *out = '\0';
}
