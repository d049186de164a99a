// The C++ fragments of a message member.
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/VariableDef.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

namespace vorgen {

namespace {

// Declarations are padded so their comments start in one column.
constexpr int CPP_MEMBER_WRITER_COMMENT_COLUMN = 40;

}  // namespace

void VariableDef::writeCpp(int part, VorFormattedStringBuilder& builder) const {
    const char* member = memberName_.c_str();
    switch (part) {
    case PART_DECLARATION: {
        const ACE_CString& type = getTypeName(LANGUAGE_CPP);
        builder.indent(1).format("%s %s;", type.c_str(), member);
        builder.repeat(" ", CPP_MEMBER_WRITER_COMMENT_COLUMN - static_cast<int>(type.length()) - static_cast<int>(memberName_.length()));
        builder.format("/*>. %s .<*/", comment_.c_str()).newline(1);
        break;
    }
    case PART_ACCESSORS:
        writeCppAccessors(builder);
        break;
    case PART_INITIALIZER:
        builder.indent(2).format("%s(0)", member);  // the class writer ends the line
        break;
    case PART_SERIALIZE:
        builder.indent(2).formatLine("stream->write(%s);", member);
        break;
    case PART_DESERIALIZE:
        if (isString())
            builder.indent(2).formatLine("readString(%s, stream);", member);
        else
            builder.indent(2).formatLine("stream->read(%s);", member);
        break;
    case PART_RELEASE:
        if (isString()) builder.indent(2).formatLine("releaseString(%s);", member);
        break;
    case PART_COPY:
        if (isString())
            builder.indent(2).format("assignString(%s, rhs.%s);", member, member);
        else
            builder.indent(2).format("%s = rhs.%s;", member, member);
        builder.newline(1);
        break;
    default:
        break;
    }
}

void VariableDef::writeCppAccessors(VorFormattedStringBuilder& builder) const {
    const ACE_CString& type = getTypeName(LANGUAGE_CPP);
    ACE_CString banner = bannerLine(" * \"%s\" (%s)");
    int bannerLength = static_cast<int>(banner.length());
    builder.indent(1).append("/*").repeat("*", bannerLength).newline(1);
    builder.indent(1).append(banner);
    builder.indent(1).append(" *").repeat("*", bannerLength + 1).append("/").newline(1);

    builder.indent(1);
    if (isString()) builder.append("const ");
    builder.formatLine("%s get%s(void) const", type.c_str(), name_.c_str());
    builder.indent(1).formatLine("{");
    builder.indent(2).formatLine("return %s;", memberName_.c_str());
    builder.indent(1).formatLine("}");

    // The setter copies the text, so it takes a const one (a literal, c_str()).
    builder.indent(1).formatLine("void set%s(%s%s value)", name_.c_str(), isString() ? "const " : "", type.c_str());
    builder.indent(1).formatLine("{");
    // A plain copy into the member would leak the old string and crash on a
    // null value; assignString releases the old one and copies null-safely.
    if (isString())
        builder.indent(2).format("assignString(%s, value);", memberName_.c_str());
    else
        builder.indent(2).format("%s = value;", memberName_.c_str());
    builder.newline(1);
    builder.indent(1).formatLine("}");
    builder.newline(1);
}

}  // namespace vorgen
