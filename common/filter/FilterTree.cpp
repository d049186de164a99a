#include "common/filter/FilterTree.h"

#include "common/filter/FilterLexer.h"
#include "common/filter/IVorFilter.h"

#include <cstdio>

namespace yyflt {

namespace {

CVorFilterErrorInfo opCodeError(const char* format, int op) {
    char message[64];
    std::snprintf(message, sizeof message, format, static_cast<unsigned>(op));
    return CVorFilterErrorInfo(message);
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameCharacter(char a, char b, bool ignoreCase) {
    return ignoreCase ? upperAscii(a) == upperAscii(b) : a == b;
}

// Byte-wise, or with ASCII letters folded to lower case.
int compareTexts(const std::string& a, const std::string& b, bool ignoreCase) {
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char x = static_cast<unsigned char>(ignoreCase ? lowerAscii(a[i]) : a[i]);
        const unsigned char y = static_cast<unsigned char>(ignoreCase ? lowerAscii(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool sameName(const std::string& a, const std::string& b, bool ignoreCase) {
    return a.size() == b.size() && compareTexts(a, b, ignoreCase) == 0;
}

// A literal that "=" could match with more than one text.
bool holdsWildcard(const std::string& literal) {
    return literal.find_first_of("*?") != std::string::npos || literal == "!";
}

}  // namespace

void deleteNodes(std::vector<CYypBase*> nodes) {
    while (!nodes.empty()) {
        CYypBase* node = nodes.back();
        nodes.pop_back();
        if (node == nullptr) continue;
        node->detach(&nodes);
        delete node;
    }
}

const std::string& CYypTermIdent::stringValue(const StringValues& strings) const {
    const auto found = strings.find(name_);
    if (found == strings.end()) throw CVorFilterErrorInfo("unknown identifier '" + name_ + "'");
    return found->second;
}

int32_t CYypTermIdent::numberValue(const NumberValues& numbers) const {
    const auto found = numbers.find(name_);
    return found == numbers.end() ? -1 : found->second;
}

CYypExprUnaLeft::~CYypExprUnaLeft() {
    std::vector<CYypBase*> children;
    detach(&children);
    deleteNodes(children);
}

void CYypExprUnaLeft::detach(std::vector<CYypBase*>* children) {
    if (children && operand_) children->push_back(operand_);
    operand_ = nullptr;
}

CYypExprBinLeft::~CYypExprBinLeft() {
    std::vector<CYypBase*> children;
    detach(&children);
    deleteNodes(children);
}

void CYypExprBinLeft::detach(std::vector<CYypBase*>* children) {
    if (children) {
        if (left_) children->push_back(left_);
        if (right_) children->push_back(right_);
    }
    left_ = right_ = nullptr;
}

CYypTermBinLeft::~CYypTermBinLeft() {
    delete left_;
    delete right_;
}

void CYypTermBinLeft::detach(std::vector<CYypBase*>* children) {
    if (children) {
        if (left_) children->push_back(left_);
        if (right_) children->push_back(right_);
    }
    left_ = right_ = nullptr;
}

// From the left: a conjunction or disjunction answers with its left side,
// else its right side; a negation never answers, since the comparisons
// under it select the opposite.
const std::string* CYypExprBase::findLiteral(const std::string& name) const {
    std::vector<const CYypExprBase*> pending{this};
    while (!pending.empty()) {
        const CYypExprBase* node = pending.back();
        pending.pop_back();
        if (const auto* both = dynamic_cast<const CYypExprBinLeft*>(node)) {
            if (both->right()) pending.push_back(both->right());
            if (both->left()) pending.push_back(both->left());
        } else if (const auto* comparison = dynamic_cast<const CYypTermBinLeft*>(node)) {
            if (const std::string* literal = comparison->findLiteral(name)) return literal;
        }
    }
    return nullptr;
}

// Only an exact "=" names the literal: with "<>" or a wildcard the
// condition selects other texts than the literal.
const std::string* CYypTermBinLeft::findLiteral(const std::string& name) const {
    if (op_ != MATCH || !left_ || !right_) return nullptr;
    const std::string* identifier = left_->identifierName() ? left_->identifierName() : right_->identifierName();
    const std::string* literal = left_->literalText() ? left_->literalText() : right_->literalText();
    if (!identifier || !literal || !sameName(*identifier, name, (flags_ & 2) != 0)) return nullptr;
    return holdsWildcard(*literal) ? nullptr : literal;
}

// Walks the tree with a stack of its own: a node is entered, and a negation
// or a conjunction or disjunction comes back once its first operand has a
// result. "or" and "and" skip their right side when the left decides.
bool CYypExprBase::evaluate(const StringValues& strings, const NumberValues& numbers) const {
    struct Step {
        const CYypExprBase* node;
        bool resumed;
    };
    std::vector<Step> steps{{this, false}};
    bool result = false;
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (const auto* negation = dynamic_cast<const CYypExprUnaLeft*>(step.node)) {
            if (negation->op() != NOT) throw opCodeError("invalid unary expression op code %02X", negation->op());
            if (step.resumed) {
                result = !result;
            } else {
                steps.push_back({negation, true});
                steps.push_back({negation->operand(), false});
            }
        } else if (const auto* both = dynamic_cast<const CYypExprBinLeft*>(step.node)) {
            if (both->op() != OR && both->op() != AND)
                throw opCodeError("invalid binary expression op code %02X", both->op());
            if (!step.resumed) {
                steps.push_back({both, true});
                steps.push_back({both->left(), false});
            } else if (result == (both->op() == AND)) {
                steps.push_back({both->right(), false});
            }
        } else if (step.node) {
            result = step.node->evaluate(strings, numbers);
        } else {
            throw CVorFilterErrorInfo("expression unavailable");
        }
    }
    return result;
}

bool CYypTermBinLeft::evaluate(const StringValues& strings, const NumberValues& numbers) const {
    if (!left_ || !right_) throw CVorFilterErrorInfo("expression unavailable");
    const std::string& left = left_->stringValue(strings);
    const std::string& right = right_->stringValue(strings);
    const bool ignoreCase = (flags_ & 1) != 0;
    switch (op_) {
        case NE:
            return compareTexts(left, right, ignoreCase) != 0;
        case MATCH: {
            const int32_t caseRule = left_->numberValue(numbers);
            return wildcardMatch(left.c_str(), right.c_str(), caseRule < 0 ? ignoreCase : caseRule != 0);
        }
        case GE:
            return compareTexts(left, right, ignoreCase) >= 0;
        case GT:
            return compareTexts(left, right, ignoreCase) > 0;
        case LE:
            return compareTexts(left, right, ignoreCase) <= 0;
        case LT:
            return compareTexts(left, right, ignoreCase) < 0;
        default:
            throw opCodeError("invalid binary term op code %02X", op_);
    }
}

bool wildcardMatch(const char* text, const char* pattern, bool ignoreCase) {
    const char* p = pattern;
    if (*text == '\0') {
        if (*p == '!') ++p;
        while (*p == '*') ++p;
        return *p == '\0';
    }
    const char* t = text;
    // Up to the first asterisk every character must match.
    while (*t != '\0' && *p != '*') {
        if (*p == '\0' || (*p != '?' && !sameCharacter(*p, *t, ignoreCase))) return false;
        ++p;
        ++t;
    }
    // From an asterisk: on a mismatch, let the last asterisk take one more character.
    const char* afterStar = nullptr;
    const char* retry = nullptr;
    while (*t != '\0') {
        if (*p == '*') {
            if (*++p == '\0') return true;
            afterStar = p;
            retry = t + 1;
        } else if (*p != '\0' && (*p == '?' || sameCharacter(*p, *t, ignoreCase))) {
            ++p;
            ++t;
        } else {
            p = afterStar;
            t = retry++;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

}  // namespace yyflt
