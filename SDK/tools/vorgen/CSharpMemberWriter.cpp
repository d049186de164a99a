// The C# fragments of a message member.
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VariableDef.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

namespace vorgen {

namespace {

constexpr int C_SHARP_MEMBER_WRITER_COMMENT_COLUMN = 40;

}  // namespace

void VariableDef::writeCSharp(int part, VorFormattedStringBuilder& builder) const {
    const char* member = memberName_.c_str();
    switch (part) {
    case PART_DECLARATION: {
        const ACE_CString& type = getTypeName(LANGUAGE_CSHARP);
        // k: what the initialiser text adds beyond the type and the name.
        int k;
        builder.indent(2);
        if (isString()) {
            builder.format("private %s %s = null;", type.c_str(), member);
            k = 6;
        } else if (typeId_ == TYPE_BOOL) {
            builder.format("private %s %s = false;", type.c_str(), member);
            k = 7;
        } else {
            builder.format("private %s %s = 0;", type.c_str(), member);
            k = 3;
        }
        builder.repeat(" ", C_SHARP_MEMBER_WRITER_COMMENT_COLUMN - (static_cast<int>(type.length() + memberName_.length()) + k));
        builder.format("//.%s ", comment_.c_str()).newline(1);
        break;
    }
    case PART_ACCESSORS:
        writeCSharpProperty(builder);
        break;
    case PART_SERIALIZE:
        builder.indent(3).formatLine("ostream.%s(%s);", getWriteMethod(LANGUAGE_CSHARP).c_str(), member);
        break;
    case PART_DESERIALIZE:
        builder.indent(3).formatLine("%s = istream.%s();", member, getReadMethod(LANGUAGE_CSHARP).c_str());
        break;
    default:
        break;  // C# has no initialiser, release or copy fragments
    }
}

void VariableDef::writeCSharpProperty(VorFormattedStringBuilder& builder) const {
    ACE_CString banner = bannerLine("// \"%s\" (%s)");
    int bannerLength = static_cast<int>(banner.length());
    builder.indent(2).append("//").repeat("*", bannerLength).newline(1);
    builder.indent(2).append(banner);
    builder.indent(2).append("//").repeat("*", bannerLength).newline(1);

    builder.indent(2).format("public %s %s", getTypeName(LANGUAGE_CSHARP).c_str(), name_.c_str()).newline(1);
    builder.indent(2).append("{").newline(1);
    builder.indent(3).append("get").newline(1);
    builder.indent(3).append("{").newline(1);
    builder.indent(4).format("return %s;", memberName_.c_str()).newline(1);
    builder.indent(3).append("}").newline(1);
    builder.indent(3).append("set").newline(1);
    builder.indent(3).append("{").newline(1);
    builder.indent(4).format("%s = value;", memberName_.c_str()).newline(1);
    builder.indent(3).append("}").newline(1);
    builder.indent(2).append("}").newline(1);
}

}  // namespace vorgen
