#ifndef COMMON_FILTERLEXER_H
#define COMMON_FILTERLEXER_H

#include <string>
#include <vector>

// The scanner of the filter language. Tokens: the keywords "where", "or",
// "and", "not" (any case), names (a letter or "_", then letters, digits and
// "_"), double-quoted literals (a doubled quote stands for one), the
// operators "=", "<>", ">=", ">", "<=", "<", and every other character as a
// token of its own code. Space, tab and newline separate tokens; "\r\n"
// reads as "\n". A literal that meets a newline or the end of the text
// before its closing quote is dropped and scanning goes on after it.
namespace yyflt {

// Token numbers; they are also the operator codes of the expression tree.
enum Token {
    END_OF_EXPRESSION = 0,
    WHERE = 257,
    STRING = 258,
    IDENT = 259,
    OR = 260,
    AND = 261,
    NE = 262,
    MATCH = 263,
    GE = 264,
    GT = 265,
    LE = 266,
    LT = 267,
    NOT = 268,
};

// What a token carries: the index of its text in the scanner's text list
// and its number. A token without text keeps the previous token's index.
struct TokenValue {
    int text = -1;
    int token = END_OF_EXPRESSION;
};

namespace yyflt {

class CLex {
public:
    // The text must stay alive until reset; the text list starts empty.
    void setInput(const char* text);
    // The next token's number; fills value. End of the text gives 0, again and again.
    int lex(TokenValue& value);
    // The text of a token with text; extendText appends to it.
    const std::string& text(int index) const { return texts_[static_cast<size_t>(index)]; }
    void extendText(int index, const std::string& more) { texts_[static_cast<size_t>(index)] += more; }
    // Forgets the input and every token text.
    void reset();

private:
    // The next character with "\r\n" read as "\n", and moves past it.
    char get();
    char peek() const;
    int keep(std::string text, int token, TokenValue& value);
    bool readLiteral(std::string& literal);

    const char* input_ = nullptr;
    size_t position_ = 0;
    int lastText_ = -1;
    std::vector<std::string> texts_;
};

}  // namespace yyflt
}  // namespace yyflt

#endif
