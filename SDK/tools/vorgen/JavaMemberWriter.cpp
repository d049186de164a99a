// The Java fragments of a message member. Java code names the member itself
// (through "this"), not the m_ variable of the other languages.
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VariableDef.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

namespace vorgen {

namespace {

constexpr int JAVA_MEMBER_WRITER_COMMENT_COLUMN = 40;
const char* const THIS = "this";

bool isReferenceType(int typeId) {
    return typeId == TYPE_STRING || typeId == TYPE_BYTES || typeId == TYPE_NATIVE_OBJECT ||
           typeId == TYPE_MESSAGE_OBJECT;
}

}  // namespace

// The class name of a native object when one is given, else the type's name.
const ACE_CString& VariableDef::javaDeclaredType() const {
    return className_.length() > 0 ? className_ : getTypeName(LANGUAGE_JAVA);
}

ACE_CString VariableDef::javaInitialText() const {
    if (isReferenceType(typeId_)) return initialValue_.length() > 0 ? "\"" + initialValue_ + "\"" : ACE_CString("null");
    if (initialValue_.length() > 0) return initialValue_;
    return typeId_ == TYPE_BOOL ? "false" : "0";
}

void VariableDef::writeJava(int part, VorFormattedStringBuilder& builder) const {
    const char* name = name_.c_str();
    bool hasClassName = className_.length() > 0;
    switch (part) {
    case PART_DECLARATION: {
        ACE_CString initial = javaInitialText();
        builder.indent(1).format("private %s %s = %s;", javaDeclaredType().c_str(), name, initial.c_str());
        // The padding depends on the initial text alone.
        builder.repeat(" ", JAVA_MEMBER_WRITER_COMMENT_COLUMN - (static_cast<int>(initial.length()) + 2));
        builder.format("//.%s ", comment_.c_str()).newline(1);
        break;
    }
    case PART_ACCESSORS:
        if (generateAccessors_ == 1) writeJavaAccessors(builder);
        break;
    case PART_SERIALIZE:
        builder.indent(2);
        if (typeId_ == TYPE_NATIVE_OBJECT)
            builder.formatLine("serializeObject(%s%s.%s, ostream);", hasClassName ? "(Serializable)" : "", THIS, name);
        else if (typeId_ == TYPE_MESSAGE_OBJECT)
            builder.formatLine("%s.%s.onSerialize(ostream);", THIS, name);
        else if (typeId_ == TYPE_BYTES)
            builder.formatLine("ostream.%s(%s.%s, 0, %s.%s.length);", getWriteMethod(LANGUAGE_JAVA).c_str(), THIS,
                               name, THIS, name);
        else
            builder.formatLine("ostream.%s(%s.%s);", getWriteMethod(LANGUAGE_JAVA).c_str(), THIS, name);
        break;
    case PART_DESERIALIZE:
        builder.indent(2);
        if (typeId_ == TYPE_NATIVE_OBJECT) {
            ACE_CString cast = hasClassName ? "(" + className_ + ")" : ACE_CString();
            builder.formatLine("%s.%s = %sdeserializeObject(istream);", THIS, name, cast.c_str());
        } else if (typeId_ == TYPE_MESSAGE_OBJECT) {
            builder.formatLine("%s.%s.onDeserialize(istream);", THIS, name);
        } else {
            builder.formatLine("%s.%s = istream.%s();", THIS, name, getReadMethod(LANGUAGE_JAVA).c_str());
        }
        break;
    default:
        break;  // Java has no initialiser, release or copy fragments
    }
}

void VariableDef::writeJavaAccessors(VorFormattedStringBuilder& builder) const {
    const char* type = javaDeclaredType().c_str();
    const char* name = name_.c_str();
    ACE_CString banner = bannerLine("// \"%s\" (%s)");
    int bannerLength = static_cast<int>(banner.length());
    builder.indent(1).append("//").repeat("/", bannerLength).newline(1);
    builder.indent(1).append(banner);
    builder.indent(1).append("//").repeat("/", bannerLength).newline(1);

    builder.indent(1).format("public %s get%s()", type, name).newline(1);
    builder.indent(1).append("{").newline(1);
    builder.indent(2).format("return %s.%s;", THIS, name).newline(1);
    builder.indent(1).append("}").newline(1);
    builder.indent(1).format("public void set%s(%s value)", name, type).newline(1);
    builder.indent(1).append("{").newline(1);
    builder.indent(2).format("%s.%s = value;", THIS, name).newline(1);
    builder.indent(1).append("}").newline(1);
}

}  // namespace vorgen
