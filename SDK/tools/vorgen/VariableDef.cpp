#include "SDK/tools/vorgen/VariableDef.h"

#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VariableType.h"
#include "base/VorException.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

#include <memory>

namespace vorgen {

namespace {

constexpr int32_t TYPE_NOT_SUPPORTED = static_cast<int32_t>(0xB4005304);
constexpr uint32_t BANNER_RESERVE = 64;

}  // namespace

VariableDef::VariableDef(const ACE_CString& name) : name_(name), memberName_("m_" + name) {}

void VariableDef::setType(const ACE_CString& typeText) {
    typeText_ = typeText;
    typeId_ = TYPE_NONE;
    VariableType type(typeText);
    if (!findTypeId(type.getText(), typeId_) && type.getText() == "long") typeId_ = TYPE_LANGUAGE_DEPENDENT;
}

int VariableDef::resolvedTypeId(int language) const {
    if (typeId_ != TYPE_LANGUAGE_DEPENDENT) return typeId_;
    int resolved = typeId_;
    VariableType spelling(ACE_CString(languagePrefix(language)) + "_" + typeText_);
    findTypeId(spelling.getText(), resolved);
    return resolved;
}

bool VariableDef::isString() const { return typeId_ == TYPE_STRING; }

const ACE_CString& VariableDef::getTypeName(int language) const {
    const TypeInfo* info = findTypeInfo(language, resolvedTypeId(language));
    return info ? info->getTypeName() : noTypeFoundText();
}

const ACE_CString& VariableDef::getReadMethod(int language) const {
    const TypeInfo* info = findTypeInfo(language, resolvedTypeId(language));
    return info ? info->getReadMethod() : noReadMethodText();
}

const ACE_CString& VariableDef::getWriteMethod(int language) const {
    const TypeInfo* info = findTypeInfo(language, resolvedTypeId(language));
    return info ? info->getWriteMethod() : noWriteMethodText();
}

void VariableDef::validateType(int language) const {
    // Language-dependent spellings and object types are accepted everywhere;
    // the writers put the fallback texts where a language has no record.
    if (typeId_ == TYPE_LANGUAGE_DEPENDENT || typeId_ == TYPE_NATIVE_OBJECT || typeId_ == TYPE_MESSAGE_OBJECT) return;
    if (findTypeInfo(language, typeId_)) return;
    vor::throwError(TYPE_NOT_SUPPORTED, "", "VariableDef:486",
                    vor::ArgList{typeText_, name_, ACE_CString(languageDisplayName(language))});
}

void VariableDef::generate(int language, int part, VorFormattedStringBuilder& builder) {
    switch (language) {
    case LANGUAGE_CPP:
        writeCpp(part, builder);
        break;
    case LANGUAGE_CSHARP:
        writeCSharp(part, builder);
        break;
    case LANGUAGE_JAVA:
        writeJava(part, builder);
        break;
    default:
        break;  // VB.NET, COM and unknown targets have no member code
    }
}

ACE_CString VariableDef::bannerLine(const char* pattern) const {
    VorFormattedStringBuilder scratch(true);
    scratch.reserve(BANNER_RESERVE);
    scratch.formatLine(pattern, name_.c_str(), comment_.c_str());
    std::unique_ptr<char[]> text(scratch.detach());
    return ACE_CString(text.get(), scratch.length());
}

}  // namespace vorgen
