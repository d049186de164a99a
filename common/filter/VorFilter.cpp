/*
 * Holds one parsed condition tree and the text and number values gathered for its next evaluation.
 * A compile must succeed before an evaluation or a literal search, because both reach the tree
 * through one accessor that throws while there is none. The tree outlives an evaluation and the
 * values do not, so one compile serves many records.
 */
#include "common/filter/FilterParser.h"
#include "common/filter/FilterTree.h"
#include "common/filter/IVorFilter.h"

#include <memory>
#include <new>

namespace yyflt {

// A compiled condition and the values of the record being looked at.
class CVorFilter : public IVorFilter {
public:
    explicit CVorFilter(int32_t flags) : flags_(flags) {}

    void release() override { delete this; }

    void setString(const char* name, const char* value) override { strings_.emplace(name, value); }
    void setNumber(const char* name, int32_t value) override { numbers_.emplace(name, value); }

    const char* findLiteral(const char* name) override {
        const std::string* literal = compiled().findLiteral(name);
        return literal ? literal->c_str() : nullptr;
    }

    void compile(const char* condition) override {
        strings_.clear();
        numbers_.clear();
        // The old tree goes before the new text is parsed, so a failed parse leaves root_ null
        // instead of a stale condition.
        root_.reset();
        CYacc parser(flags_);
        root_.reset(parser.parseFilter(condition));
        if (!root_) throw CVorFilterErrorInfo(parser.message());
    }

    bool evaluate() override {
        const bool result = compiled().evaluate(strings_, numbers_);
        strings_.clear();
        numbers_.clear();
        return result;
    }

private:
    // Private, so a filter can only live on the heap and end through release.
    ~CVorFilter() override = default;

    const CYypExprBase& compiled() const {
        if (!root_) throw CVorFilterErrorInfo("expression unavailable");
        return *root_;
    }

    int32_t flags_;
    StringValues strings_;
    NumberValues numbers_;
    std::unique_ptr<CYypExprBase> root_;
};

}  // namespace yyflt

IVorFilter* createFilter(int32_t flags) { return new (std::nothrow) yyflt::CVorFilter(flags); }
