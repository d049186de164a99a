#include "SDK/tools/vorgen/Service.h"

#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TemplateIds.h"

#include <cstdio>

namespace vorgen {

void Service::generate(int language, int index, VorFormattedStringBuilder& builder) {
    switch (language) {
    case LANGUAGE_CPP: std::fputs("  .WARNING: Generation of Service is not supported for CPP targets", stdout); break;
    case LANGUAGE_CSHARP: std::fputs("  .WARNING: Generation of Service is not supported for .NET targets", stdout); break;
    case LANGUAGE_JAVA: generateJava(language, index, builder); break;
    default: break;
    }
}

void Service::generateJava(int language, int index, VorFormattedStringBuilder& builder) {
    stampTime();
    BaseObject::generateJava(language, index, builder);
    ACE_CString text;
    vor::getTemplateText(TEMPLATE_SERVICE, text);
    fillTemplate(text, builder);
}

}  // namespace vorgen
