#ifndef COMMON_IVORFILTER_H
#define COMMON_IVORFILTER_H

#include <cstdint>
#include <string>

// A condition of the filter language (for example
// where state = "run*" and not user <> "bob"), compiled once and then
// evaluated over named text values, one record at a time. Every comparison
// is textual; "=" matches the right side as a wildcard pattern.
// Flags: bit 0 (1) text comparisons ignore case; bit 1 (2) findLiteral
// compares names ignoring case. Not thread-safe: each user keeps its own.

// What a filter throws, by value: the parser's message, "expression
// unavailable", "unknown identifier '<name>'" and the op-code texts of a
// damaged tree.
class CVorFilterErrorInfo {
public:
    explicit CVorFilterErrorInfo(std::string message) : message_(std::move(message)) {}
    const std::string& getMessage() const { return message_; }

private:
    std::string message_;
};

class IVorFilter {
public:
    // Deletes the filter.
    virtual void release() = 0;
    // Values for the next evaluation; a name keeps the first value set for it.
    virtual void setString(const char* name, const char* value) = 0;
    // A number for a name chooses the case rule of an "=" whose left side is
    // that name: 0 case matters, above 0 case is ignored, below 0 (or none)
    // the filter's bit 0 decides.
    virtual void setNumber(const char* name, int32_t value) = 0;
    // The literal that the condition matches the name with "=" exactly (no
    // wildcard, not under "not"), searched from the left; null when there is
    // none. Valid until the next compile.
    virtual const char* findLiteral(const char* name) = 0;
    // Drops the values and the previous condition and parses the text.
    virtual void compile(const char* condition) = 0;
    // Evaluates the condition with the values set since the last evaluation
    // and then drops them (they stay when the evaluation throws).
    virtual bool evaluate() = 0;

protected:
    virtual ~IVorFilter() = default;
};

// A new filter, or null when memory ran out.
IVorFilter* createFilter(int32_t flags);

#endif
