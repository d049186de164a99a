#ifndef COMMON_FILTERTREE_H
#define COMMON_FILTERTREE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The expression tree of a compiled filter. Every node keeps the filter
// flags of the parse that built it (bit 0: text comparisons ignore case).
// A node owns its children. Evaluation, the literal search and deletion walk
// the tree without recursion, so a long chain of "or" or "and" cannot
// exhaust a thread's stack. Errors are thrown as CVorFilterErrorInfo.
namespace yyflt {

typedef std::map<std::string, std::string> StringValues;
typedef std::map<std::string, int32_t> NumberValues;

class CYypBase {
public:
    explicit CYypBase(int32_t flags) : flags_(flags) {}
    virtual ~CYypBase() = default;
    CYypBase(const CYypBase&) = delete;
    CYypBase& operator=(const CYypBase&) = delete;

    // Clears the child references without deleting the children; when a
    // list is given they are appended to it.
    virtual void detach(std::vector<CYypBase*>* children = nullptr) = 0;
    int32_t flags() const { return flags_; }

protected:
    int32_t flags_;
};

// Deletes the nodes and all their descendants.
void deleteNodes(std::vector<CYypBase*> nodes);

// A term of a comparison: a literal or a name.
class CYypTermBase : public CYypBase {
public:
    using CYypBase::CYypBase;
    void detach(std::vector<CYypBase*>* children = nullptr) override {}
    // Null when the term is not a name, or not a literal.
    virtual const std::string* identifierName() const = 0;
    virtual const std::string* literalText() const = 0;
    // The term's text; a name without a value throws "unknown identifier '<name>'".
    virtual const std::string& stringValue(const StringValues& strings) const = 0;
    // The number set for a name, else -1.
    virtual int32_t numberValue(const NumberValues& numbers) const = 0;
};

class CYypTermString : public CYypTermBase {
public:
    CYypTermString(int32_t flags, std::string text) : CYypTermBase(flags), text_(std::move(text)) {}
    const std::string* identifierName() const override { return nullptr; }
    const std::string* literalText() const override { return &text_; }
    const std::string& stringValue(const StringValues&) const override { return text_; }
    int32_t numberValue(const NumberValues&) const override { return -1; }

private:
    std::string text_;
};

class CYypTermIdent : public CYypTermBase {
public:
    CYypTermIdent(int32_t flags, std::string name) : CYypTermBase(flags), name_(std::move(name)) {}
    const std::string* identifierName() const override { return &name_; }
    const std::string* literalText() const override { return nullptr; }
    const std::string& stringValue(const StringValues& strings) const override;
    int32_t numberValue(const NumberValues& numbers) const override;

private:
    std::string name_;
};

// A condition: negation, "or"/"and", or a comparison of two terms.
class CYypExprBase : public CYypBase {
public:
    using CYypBase::CYypBase;
    // The literal that a comparison of the name with "=" names exactly,
    // searched from the left; none when the literal holds a wildcard or the
    // comparison stands under "not". Flag bit 1: names compare ignoring case.
    virtual const std::string* findLiteral(const std::string& name) const;
    virtual bool evaluate(const StringValues& strings, const NumberValues& numbers) const;
};

class CYypExprUnaLeft : public CYypExprBase {
public:
    CYypExprUnaLeft(int32_t flags, int op, CYypExprBase* operand) : CYypExprBase(flags), op_(op), operand_(operand) {}
    ~CYypExprUnaLeft() override;
    void detach(std::vector<CYypBase*>* children = nullptr) override;
    int op() const { return op_; }
    const CYypExprBase* operand() const { return operand_; }

private:
    int op_;
    CYypExprBase* operand_;
};

class CYypExprBinLeft : public CYypExprBase {
public:
    CYypExprBinLeft(int32_t flags, int op, CYypExprBase* left, CYypExprBase* right)
        : CYypExprBase(flags), op_(op), left_(left), right_(right) {}
    ~CYypExprBinLeft() override;
    void detach(std::vector<CYypBase*>* children = nullptr) override;
    int op() const { return op_; }
    const CYypExprBase* left() const { return left_; }
    const CYypExprBase* right() const { return right_; }

private:
    int op_;
    CYypExprBase* left_;
    CYypExprBase* right_;
};

// The comparison of two terms.
class CYypTermBinLeft : public CYypExprBase {
public:
    CYypTermBinLeft(int32_t flags, int op, CYypTermBase* left, CYypTermBase* right)
        : CYypExprBase(flags), op_(op), left_(left), right_(right) {}
    ~CYypTermBinLeft() override;
    void detach(std::vector<CYypBase*>* children = nullptr) override;
    const std::string* findLiteral(const std::string& name) const override;
    bool evaluate(const StringValues& strings, const NumberValues& numbers) const override;
    int op() const { return op_; }
    const CYypTermBase* left() const { return left_; }
    const CYypTermBase* right() const { return right_; }

private:
    int op_;
    CYypTermBase* left_;
    CYypTermBase* right_;
};

// Whether the whole text matches the pattern: "*" stands for any run of
// characters, "?" for one; an empty text also matches "!" and "!" followed
// by asterisks. With ignoreCase, letters are compared in upper case.
bool wildcardMatch(const char* text, const char* pattern, bool ignoreCase);

}  // namespace yyflt

#endif
