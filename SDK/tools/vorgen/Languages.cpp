#include "SDK/tools/vorgen/Languages.h"

#include "base/VorUtil.h"

namespace vorgen {

int languageFromText(const ACE_CString& text) {
    ACE_CString lower(text);
    vor::toLowerCase(lower);
    if (lower == "cpp") return LANGUAGE_CPP;
    if (lower == "c#" || lower == "c#.net") return LANGUAGE_CSHARP;
    if (lower == "vb.net") return LANGUAGE_VBNET;
    if (lower == "java") return LANGUAGE_JAVA;
    if (lower == "vbcom") return LANGUAGE_COM;
    return LANGUAGE_UNKNOWN;
}

}  // namespace vorgen
