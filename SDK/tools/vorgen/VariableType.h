#ifndef VORGEN_VARIABLETYPE_H
#define VORGEN_VARIABLETYPE_H

#include <ace/SString.h>

namespace vorgen {

// The normalised spelling of a member type text: lowercased, then every
// blank (' ' only; tabs and other white space stay) removed.
class VariableType {
public:
    explicit VariableType(const char* text);
    explicit VariableType(const ACE_CString& text);
    virtual ~VariableType() = default;

    const ACE_CString& getText() const { return text_; }

private:
    ACE_CString text_;
};

}  // namespace vorgen

#endif
