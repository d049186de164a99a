#include "common/filter/FilterParser.h"

#include <cstdio>
#include <new>

namespace yyflt {

namespace {

// Nonterminals.
enum Symbol { FILTER, EXPR, RELOP, TERM, STRING_TERM, IDENT_TERM };

struct Rule {
    Symbol lhs;
    int length;
};

// The productions, numbered from 1; the semantic actions are in reduce.
const Rule RULES[] = {
    {FILTER, 0},
    {FILTER, 1},       // 1  filter := expr
    {FILTER, 2},       // 2  filter := WHERE expr
    {EXPR, 3},         // 3  expr := ( expr )
    {EXPR, 2},         // 4  expr := NOT expr
    {EXPR, 3},         // 5  expr := expr OR expr
    {EXPR, 3},         // 6  expr := expr AND expr
    {EXPR, 3},         // 7  expr := term relop term
    {RELOP, 1},        // 8  relop := MATCH
    {RELOP, 1},        // 9  relop := NE
    {RELOP, 1},        // 10 relop := GE
    {RELOP, 1},        // 11 relop := LE
    {RELOP, 1},        // 12 relop := GT
    {RELOP, 1},        // 13 relop := LT
    {TERM, 1},         // 14 term := string
    {TERM, 1},         // 15 term := ident
    {STRING_TERM, 1},  // 16 string := STRING
    {IDENT_TERM, 1},   // 17 ident := IDENT
    {IDENT_TERM, 3},   // 18 ident := ident . IDENT
};

// Actions: shift to a state (above 0), reduce by a rule (below 0), accept,
// or a syntax error. A state's default applies to every other look-ahead;
// reducing without looking is safe here, since an erroneous token is never
// shifted and reductions never deepen the stack.
const int ERROR = 0;
const int ACCEPT = 1000;
constexpr int shiftTo(int state) { return state; }
constexpr int reduceBy(int rule) { return -rule; }

struct Entry {
    int token;
    int action;
};

struct StateActions {
    Entry entries[6];
    int otherwise;
};

#define EXPR_START {'(', shiftTo(2)}, {NOT, shiftTo(3)}, {STRING, shiftTo(4)}, {IDENT, shiftTo(5)}

const StateActions STATES[] = {
    /* 0  . filter */ {{EXPR_START, {WHERE, shiftTo(1)}}, ERROR},
    /* 1  WHERE . expr */ {{EXPR_START}, ERROR},
    /* 2  ( . expr ) */ {{EXPR_START}, ERROR},
    /* 3  NOT . expr */ {{EXPR_START}, ERROR},
    /* 4  STRING . */ {{}, reduceBy(16)},
    /* 5  IDENT . */ {{}, reduceBy(17)},
    /* 6  filter . */ {{{END_OF_EXPRESSION, ACCEPT}}, ERROR},
    /* 7  expr . */ {{{OR, shiftTo(14)}, {AND, shiftTo(15)}}, reduceBy(1)},
    /* 8  term . relop term */
    {{{MATCH, shiftTo(16)}, {NE, shiftTo(17)}, {GE, shiftTo(18)}, {LE, shiftTo(19)}, {GT, shiftTo(20)},
      {LT, shiftTo(21)}},
     ERROR},
    /* 9  string . */ {{}, reduceBy(14)},
    /* 10 ident . | ident . "." IDENT */ {{{'.', shiftTo(23)}}, reduceBy(15)},
    /* 11 WHERE expr . */ {{{OR, shiftTo(14)}, {AND, shiftTo(15)}}, reduceBy(2)},
    /* 12 ( expr . ) */ {{{')', shiftTo(24)}, {OR, shiftTo(14)}, {AND, shiftTo(15)}}, ERROR},
    /* 13 NOT expr . : not binds tightest */ {{}, reduceBy(4)},
    /* 14 expr OR . expr */ {{EXPR_START}, ERROR},
    /* 15 expr AND . expr */ {{EXPR_START}, ERROR},
    /* 16 MATCH . */ {{}, reduceBy(8)},
    /* 17 NE . */ {{}, reduceBy(9)},
    /* 18 GE . */ {{}, reduceBy(10)},
    /* 19 LE . */ {{}, reduceBy(11)},
    /* 20 GT . */ {{}, reduceBy(12)},
    /* 21 LT . */ {{}, reduceBy(13)},
    /* 22 term relop . term */ {{{STRING, shiftTo(4)}, {IDENT, shiftTo(5)}}, ERROR},
    /* 23 ident "." . IDENT */ {{{IDENT, shiftTo(28)}}, ERROR},
    /* 24 ( expr ) . */ {{}, reduceBy(3)},
    /* 25 expr OR expr . : and binds tighter */ {{{AND, shiftTo(15)}}, reduceBy(5)},
    /* 26 expr AND expr . : from the left */ {{}, reduceBy(6)},
    /* 27 term relop term . */ {{}, reduceBy(7)},
    /* 28 ident "." IDENT . */ {{}, reduceBy(18)},
};

#undef EXPR_START

int actionOf(int state, int token) {
    const StateActions& actions = STATES[state];
    for (const Entry& entry : actions.entries)
        if (entry.action != ERROR && entry.token == token) return entry.action;
    return actions.otherwise;
}

// The state after a reduction to the symbol in the given state.
int gotoOf(int state, Symbol symbol) {
    switch (symbol) {
        case FILTER:
            return 6;
        case EXPR:
            switch (state) {
                case 0: return 7;
                case 1: return 11;
                case 2: return 12;
                case 3: return 13;
                case 14: return 25;
                default: return 26;  // 15
            }
        case RELOP:
            return 22;
        case TERM:
            return state == 22 ? 27 : 8;
        case STRING_TERM:
            return 9;
        default:
            return 10;  // IDENT_TERM
    }
}

}  // namespace

CYypExprBase* CYacc::parseFilter(const char* text) {
    message_.clear();
    lexer_.setInput(text);
    CYypExprBase* root = nullptr;
    try {
        root = run();
    } catch (const std::bad_alloc&) {
        message_ = "out of memory";
    } catch (...) {
        message_ = "unknown error";
    }
    lexer_.reset();
    if (root) {
        nodes_.clear();  // the tree owns them now
    } else {
        freeNodes();
    }
    return root;
}

CYypExprBase* CYacc::run() {
    std::vector<int> states{0};
    std::vector<Value> values(1);
    states.reserve(STACK_DEPTH);
    values.reserve(STACK_DEPTH);
    TokenValue lookAhead;
    lexer_.lex(lookAhead);
    for (;;) {
        const int action = actionOf(states.back(), lookAhead.token);
        if (action == ACCEPT) return static_cast<CYypExprBase*>(values.back().node);
        if (action == ERROR) {
            message_ = unexpected(lookAhead);
            return nullptr;
        }
        if (action > 0) {
            if (states.size() >= STACK_DEPTH) {
                message_ = unexpected(lookAhead);
                return nullptr;
            }
            states.push_back(action);
            Value shifted;
            shifted.token = lookAhead;
            values.push_back(shifted);
            lexer_.lex(lookAhead);
            continue;
        }
        const int rule = -action;
        const size_t length = static_cast<size_t>(RULES[rule].length);
        const Value result = reduce(rule, &values[values.size() - length]);
        states.resize(states.size() - length);
        values.resize(values.size() - length);
        states.push_back(gotoOf(states.back(), RULES[rule].lhs));
        values.push_back(result);
    }
}

// The semantic action of a rule; right points at the rule's right side.
CYacc::Value CYacc::reduce(int rule, const Value* right) {
    Value result = right[0];
    switch (rule) {
        case 2:
        case 3:
            result = right[1];
            break;
        case 4:
            result.node = track(new CYypExprUnaLeft(flags_, NOT, static_cast<CYypExprBase*>(right[1].node)));
            break;
        case 5:
        case 6:
            result.node = track(new CYypExprBinLeft(flags_, rule == 5 ? OR : AND,
                                                    static_cast<CYypExprBase*>(right[0].node),
                                                    static_cast<CYypExprBase*>(right[2].node)));
            break;
        case 7:
            result.node = track(new CYypTermBinLeft(flags_, right[1].token.token,
                                                    static_cast<CYypTermBase*>(right[0].node),
                                                    static_cast<CYypTermBase*>(right[2].node)));
            break;
        case 14:
            result.node = track(new CYypTermString(flags_, lexer_.text(right[0].token.text)));
            break;
        case 15:
            result.node = track(new CYypTermIdent(flags_, lexer_.text(right[0].token.text)));
            break;
        case 18:
            // a.b.c names one identifier.
            lexer_.extendText(right[0].token.text, "." + lexer_.text(right[2].token.text));
            break;
        default:  // 1, 8 to 13, 16, 17: the value passes on
            break;
    }
    return result;
}

// Records a new node so that a failed parse can free it.
template <class Node>
Node* CYacc::track(Node* node) {
    try {
        nodes_.push_back(node);
    } catch (...) {
        node->detach();
        delete node;
        throw;
    }
    return node;
}

std::string CYacc::unexpected(const TokenValue& lookAhead) const {
    char description[128];
    const int token = lookAhead.token;
    if (token == END_OF_EXPRESSION)
        std::snprintf(description, sizeof description, "end of expression");
    else if (token == STRING)
        std::snprintf(description, sizeof description, "string \"%.64s\"", lexer_.text(lookAhead.text).c_str());
    else if (token == IDENT)
        std::snprintf(description, sizeof description, "identifier '%.64s'", lexer_.text(lookAhead.text).c_str());
    else if (token > 255)
        std::snprintf(description, sizeof description, "'%.16s' operator", lexer_.text(lookAhead.text).c_str());
    else
        std::snprintf(description, sizeof description, "character '%c'", static_cast<char>(token));
    return std::string("syntax: unexpected ") + description;
}

// Each node is detached from its children first, so none is deleted twice.
void CYacc::freeNodes() {
    for (CYypBase* node : nodes_) node->detach();
    for (CYypBase* node : nodes_) delete node;
    nodes_.clear();
}

}  // namespace yyflt
