#ifndef ANK_BASE_CONFSCAN_INTERNAL_H
#define ANK_BASE_CONFSCAN_INTERNAL_H

// What the two scanning families share: the logical-line reader and the
// bracketed-value extractor, each with the variations of its callers.

#include <functional>
#include <string>

namespace confscan {

bool isWhite(int c);

enum class LineStyle {
    Conf,     // quotes tracked; backslash-newline is one blank
    Section,  // "#" anywhere; a backslash is always dropped
    Into,     // quotes tracked; backslash-newline joins without a blank
};

// Reads one logical line into out. False at the end of the input with
// nothing left.
bool readLogicalLine(const std::function<int()>& getc, int* lineCount, bool withComments, LineStyle style,
                     std::string& out);

struct ValueRules {
    char* (*nextWord)(char** cursor);
    bool nested;
    bool doubleByteAware;
};

enum class ValueResult { Value, Word, NoWord, NoClose };

// The value at the cursor: a plain word (Word, in word) or the bracketed
// text (Value, in value).
ValueResult nextValue(char** cursor, int open, int close, const ValueRules& rules, char*& word, std::string& value);

}  // namespace confscan

#endif
