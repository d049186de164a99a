#include "SDK/tools/vorgen/VorgenClient.h"

#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TemplateIds.h"

#include <cstdio>

namespace vorgen {

Client::Client(const ACE_CString& className) : BaseObject(className) {}

void Client::setApplication(const ACE_CString& name) {
    application_ = name;
    setPlaceholder("@@APPLICATION_NAME@@", name);
}

ACE_CString Client::getFileName(int language, int index) {
    return withExtension(getClassName() + (async_ == 1 && index == 1 ? "Callback" : ""), language, index);
}

void Client::generate(int language, int index, VorFormattedStringBuilder& builder) {
    switch (language) {
    case LANGUAGE_CPP: std::fputs("  .WARNING: Generation of Client is not supported for CPP targets", stdout); break;
    case LANGUAGE_CSHARP: std::fputs("  .WARNING: Generation of Client is not supported for .NET targets", stdout); break;
    case LANGUAGE_JAVA: generateJava(language, index, builder); break;
    default: break;
    }
}

void Client::generateJava(int language, int index, VorFormattedStringBuilder& builder) {
    stampTime();
    BaseObject::generateJava(language, index, builder);
    int id = index == 1 ? TEMPLATE_ASYNC_CALLBACK : (async_ == 1 ? TEMPLATE_ASYNC_CLIENT : TEMPLATE_SYNC_CLIENT);
    ACE_CString credentialFileClass;
    vor::getTemplateText(TEMPLATE_CREDENTIAL_FILE, credentialFileClass);
    setPlaceholder("@@VORGEN_CREDENTIAL_FILE_CLASS@@", credentialFileClass);
    ACE_CString text;
    vor::getTemplateText(id, text);
    fillTemplate(text, builder);
}

}  // namespace vorgen
