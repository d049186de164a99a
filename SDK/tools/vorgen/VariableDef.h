#ifndef VORGEN_VARIABLEDEF_H
#define VORGEN_VARIABLEDEF_H

#include "SDK/tools/vorgen/IGeneratable.h"

#include <ace/SString.h>

namespace vorgen {

// Code parts a member writes (the part argument of generate).
enum MemberPart {
    PART_DECLARATION = 0,
    PART_ACCESSORS = 1,
    PART_INITIALIZER = 2,
    PART_SERIALIZE = 3,
    PART_DESERIALIZE = 4,
    PART_RELEASE = 5,
    PART_COPY = 6
};

// One data member of a message class being generated: its type resolved
// through the type table (buildTypeTable must have run), and the code
// fragments it writes for C++, C# and Java. Other languages, and parts a
// language does not have, write nothing. A type without a record for the
// language writes the fallback texts of the type table; validateType is the
// check that keeps them out of generated code.
class VariableDef : public IGeneratable {
public:
    explicit VariableDef(const ACE_CString& name);

    void generate(int language, int part, VorFormattedStringBuilder& builder) override;

    void setType(const ACE_CString& typeText);
    int getTypeId() const { return typeId_; }
    const ACE_CString& getName() const { return name_; }
    void setComment(const ACE_CString& comment) { comment_ = comment; }
    void setClassName(const ACE_CString& className) { className_ = className; }
    void setInitialValue(const ACE_CString& initialValue) { initialValue_ = initialValue; }
    // 1 (the default) writes the Java accessors; 0 leaves them out.
    void setGenerateAccessors(int generateAccessors) { generateAccessors_ = generateAccessors; }

    // The language's name or method for the member's type, or the fallback text.
    const ACE_CString& getTypeName(int language) const;
    const ACE_CString& getReadMethod(int language) const;
    const ACE_CString& getWriteMethod(int language) const;
    // Throws 0xB4005304 (type text, member name, language display name) when
    // the type has no meaning in the language.
    void validateType(int language) const;

private:
    int resolvedTypeId(int language) const;
    bool isString() const;

    void writeCpp(int part, VorFormattedStringBuilder& builder) const;
    void writeCppAccessors(VorFormattedStringBuilder& builder) const;
    void writeCSharp(int part, VorFormattedStringBuilder& builder) const;
    void writeCSharpProperty(VorFormattedStringBuilder& builder) const;
    void writeJava(int part, VorFormattedStringBuilder& builder) const;
    void writeJavaAccessors(VorFormattedStringBuilder& builder) const;
    const ACE_CString& javaDeclaredType() const;
    ACE_CString javaInitialText() const;
    // The banner text of an accessor block: the pattern filled with the
    // member's name and comment, with its line end, measured in a scratch builder.
    ACE_CString bannerLine(const char* pattern) const;

    ACE_CString name_;
    ACE_CString memberName_;
    ACE_CString comment_;
    ACE_CString className_;
    int typeId_ = 0;
    ACE_CString typeText_;
    ACE_CString initialValue_;
    int generateAccessors_ = 1;
};

}  // namespace vorgen

#endif
