#include "SDK/tools/vorgen/VariableType.h"

#include "base/VorUtil.h"

namespace vorgen {

namespace {

ACE_CString normalise(const ACE_CString& text) {
    ACE_CString lower(text);
    vor::toLowerCase(lower);
    ACE_CString result;
    for (size_t i = 0; i < lower.length(); ++i)
        if (lower[i] != ' ') result += lower[i];
    return result;
}

}  // namespace

VariableType::VariableType(const char* text) : text_(normalise(ACE_CString(text ? text : ""))) {}

VariableType::VariableType(const ACE_CString& text) : text_(normalise(text)) {}

}  // namespace vorgen
