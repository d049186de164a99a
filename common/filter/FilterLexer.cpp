#include "common/filter/FilterLexer.h"

#include <cstring>

namespace yyflt {
namespace yyflt {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsName(char c) { return isLetter(c) || c == '_'; }
bool continuesName(char c) { return startsName(c) || isDigit(c); }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int keywordOrName(const std::string& name) {
    static const struct {
        const char* word;
        int token;
    } keywords[] = {{"and", AND}, {"not", NOT}, {"or", OR}, {"where", WHERE}};
    std::string lower(name);
    for (char& c : lower) c = lowerAscii(c);
    for (const auto& keyword : keywords)
        if (lower == keyword.word) return keyword.token;
    return IDENT;
}

}  // namespace

void CLex::setInput(const char* text) {
    input_ = text ? text : "";
    position_ = 0;
    lastText_ = -1;
    texts_.clear();
}

void CLex::reset() { setInput(nullptr); }

char CLex::peek() const {
    const char c = input_[position_];
    return c == '\r' && input_[position_ + 1] == '\n' ? '\n' : c;
}

char CLex::get() {
    const char c = peek();
    if (c == '\0') return c;
    position_ += input_[position_] == '\r' && c == '\n' ? 2 : 1;
    return c;
}

int CLex::keep(std::string text, int token, TokenValue& value) {
    texts_.push_back(std::move(text));
    lastText_ = static_cast<int>(texts_.size() - 1);
    value.text = lastText_;
    value.token = token;
    return token;
}

// After the opening quote: true with the literal's content, or false when
// the literal was dropped at a newline (consumed) or at the end of the text.
bool CLex::readLiteral(std::string& literal) {
    for (;;) {
        const char c = get();
        if (c == '\0' || c == '\n') return false;
        if (c == '"') {
            if (peek() != '"') return true;
            get();
        }
        literal.push_back(c);
    }
}

int CLex::lex(TokenValue& value) {
    for (;;) {
        const char c = get();
        switch (c) {
            case '\0':
                value.text = lastText_;
                value.token = END_OF_EXPRESSION;
                return END_OF_EXPRESSION;
            case ' ':
            case '\t':
            case '\n':
                continue;
            case '=':
                return keep("=", MATCH, value);
            case '<':
                if (peek() == '>') {
                    get();
                    return keep("<>", NE, value);
                }
                if (peek() == '=') {
                    get();
                    return keep("<=", LE, value);
                }
                return keep("<", LT, value);
            case '>':
                if (peek() == '=') {
                    get();
                    return keep(">=", GE, value);
                }
                return keep(">", GT, value);
            case '"': {
                std::string literal;
                if (readLiteral(literal)) return keep(std::move(literal), STRING, value);
                continue;
            }
            default:
                break;
        }
        if (startsName(c)) {
            std::string name(1, c);
            while (continuesName(peek())) name.push_back(get());
            const int token = keywordOrName(name);
            return keep(std::move(name), token, value);
        }
        value.text = lastText_;
        value.token = static_cast<unsigned char>(c);
        return value.token;
    }
}

}  // namespace yyflt
}  // namespace yyflt
