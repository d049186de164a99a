#ifndef COMMON_FILTERPARSER_H
#define COMMON_FILTERPARSER_H

#include "common/filter/FilterLexer.h"
#include "common/filter/FilterTree.h"

#include <cstdint>
#include <string>
#include <vector>

// The parser of the filter language, an LALR(1) automaton:
//   filter := ["where"] expr
//   expr   := "(" expr ")" | "not" expr | expr "or" expr | expr "and" expr | term relop term
//   relop  := "=" | "<>" | ">=" | "<=" | ">" | "<"
//   term   := literal | name ("." name)*
// "not" binds tightest, then "and", then "or", both from the left; a
// comparison is not associative. The first syntax error ends the parse with
// the message "syntax: unexpected " and the look-ahead token described; so
// does nesting deeper than the automaton's 160-entry stack.
namespace yyflt {

class CYacc {
public:
    static const size_t STACK_DEPTH = 160;

    // Every node built carries the flags.
    explicit CYacc(int32_t flags) : flags_(flags) {}
    CYacc(const CYacc&) = delete;
    CYacc& operator=(const CYacc&) = delete;

    // The tree of the condition, which then belongs to the caller; or null
    // with message() telling why. The text need only live during the call.
    CYypExprBase* parseFilter(const char* text);
    const std::string& message() const { return message_; }

private:
    struct Value {
        TokenValue token;
        CYypBase* node = nullptr;
    };

    CYypExprBase* run();
    Value reduce(int rule, const Value* right);
    template <class Node>
    Node* track(Node* node);
    std::string unexpected(const TokenValue& lookAhead) const;
    void freeNodes();

    int32_t flags_;
    yyflt::CLex lexer_;
    std::string message_;
    std::vector<CYypBase*> nodes_;
};

}  // namespace yyflt

#endif
