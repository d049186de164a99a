#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VariableDef.h"
#include "SDK/tools/vorgen/VariableType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorgen;

class TypeTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        buildTypeTable();
        buildTypeTable();  // a second build changes nothing
    }
};

const char* const NO_TYPE = "*** No Type Found ***";
const char* const NO_READ = "*** No Appropriate Read Method Found ***";
const char* const NO_WRITE = "*** No Appropriate Write Method Found ***";
const int32_t TYPE_NOT_SUPPORTED = code(0xB4005304);

struct TypeCase {
    const char* typeText;
    int language;
    int typeId;
    const char* typeName;
    const char* read;
    const char* write;
    bool valid;
};

const TypeCase TYPE_CASES[] = {
    {"Unsigned Large Int", LANGUAGE_CPP, 15, "unsigned long long", "", "", true},
    {"  unsigned   LARGE int ", LANGUAGE_CSHARP, 15, "System.UInt64", "ReadUInt64", "WriteUInt64", true},
    {"unsignedlargeint", LANGUAGE_CPP, 15, "unsigned long long", "", "", true},
    {"large usigned int", LANGUAGE_JAVA, 15, NO_TYPE, NO_READ, NO_WRITE, false},
    {"char*", LANGUAGE_CPP, 12, "char*", "", "", true},
    {"char *", LANGUAGE_JAVA, 12, "String", "readString", "writeString", true},
    {"String", LANGUAGE_CSHARP, 12, "string", "ReadString", "WriteString", true},
    {"unsigned short", LANGUAGE_CPP, 13, "short", "", "", true},
    {"unsigned short", LANGUAGE_CSHARP, 13, "System.Int16", "ReadInt16", "WriteInt16", true},
    {"unsigned short", LANGUAGE_JAVA, 13, "short", "readShort", "writeShort", true},
    {"short unsigned numberic", LANGUAGE_JAVA, 13, "short", "readShort", "writeShort", true},
    {"short numeric", LANGUAGE_JAVA, 0, NO_TYPE, NO_READ, NO_WRITE, false},  // only the misspelling is listed
    {"long", LANGUAGE_JAVA, 1000, "long", "readLong", "writeLong", true},
    {"LONG", LANGUAGE_JAVA, 1000, "long", "readLong", "writeLong", true},
    {"long", LANGUAGE_CPP, 1000, NO_TYPE, NO_READ, NO_WRITE, true},
    {"long", LANGUAGE_CSHARP, 1000, NO_TYPE, NO_READ, NO_WRITE, true},
    {"long", LANGUAGE_VBNET, 1000, NO_TYPE, NO_READ, NO_WRITE, true},
    {"java_LONG", LANGUAGE_CPP, 9, "long long", "", "", true},
    {"JAVA_long", LANGUAGE_CSHARP, 9, "System.Int64", "ReadInt64", "WriteInt64", true},
    {"java_long", LANGUAGE_JAVA, 9, "long", "readLong", "writeLong", true},
    {"bytes", LANGUAGE_JAVA, 16, "byte[]", "readByteArray", "writeByteArray", true},
    {"Byte Array", LANGUAGE_CPP, 16, NO_TYPE, NO_READ, NO_WRITE, false},
    {"byteArray", LANGUAGE_CSHARP, 16, NO_TYPE, NO_READ, NO_WRITE, false},
    {"native", LANGUAGE_CPP, 1001, NO_TYPE, NO_READ, NO_WRITE, true},
    {"native", LANGUAGE_CSHARP, 1001, NO_TYPE, NO_READ, NO_WRITE, true},
    {"Native", LANGUAGE_JAVA, 1001, "Serializable", "", "", true},
    {"native", LANGUAGE_COM, 1001, NO_TYPE, NO_READ, NO_WRITE, true},
    {"voralis", LANGUAGE_CPP, 1002, NO_TYPE, NO_READ, NO_WRITE, true},
    {"voralis", LANGUAGE_JAVA, 1002, "Message", "", "", true},
    {"voralis", LANGUAGE_UNKNOWN, 1002, NO_TYPE, NO_READ, NO_WRITE, true},
    {"\tint", LANGUAGE_CPP, 0, NO_TYPE, NO_READ, NO_WRITE, false},
    {"", LANGUAGE_JAVA, 0, NO_TYPE, NO_READ, NO_WRITE, false},
    {"int", LANGUAGE_CPP, 1, "int", "", "", true},
    {"Integer", LANGUAGE_JAVA, 1, "int", "readInt", "writeInt", true},
    {"unsigned int", LANGUAGE_CSHARP, 2, "unsigned int", "ReadUInt32", "WriteUInt32", true},
    {"unsigned", LANGUAGE_JAVA, 2, NO_TYPE, NO_READ, NO_WRITE, false},
    {"bool", LANGUAGE_CSHARP, 7, "boolean", "ReadBoolean", "WriteBoolean", true},
    {"decimal", LANGUAGE_CPP, 5, "float", "", "", true},
    {"real", LANGUAGE_JAVA, 6, "double", "readDouble", "writeDouble", true},
    {"character", LANGUAGE_CSHARP, 8, "char", "ReadChar", "WriteChar", true},
    {"int", LANGUAGE_VBNET, 1, NO_TYPE, NO_READ, NO_WRITE, false},
    {"string", LANGUAGE_VBNET, 12, NO_TYPE, NO_READ, NO_WRITE, false},
    {"int", LANGUAGE_COM, 1, NO_TYPE, NO_READ, NO_WRITE, false},
    {"int", LANGUAGE_UNKNOWN, 1, NO_TYPE, NO_READ, NO_WRITE, false},
};

TEST_F(TypeTableTest, ResolvesTypeTextsPerLanguage) {
    for (const TypeCase& c : TYPE_CASES) {
        VariableDef member("member");
        member.setType(c.typeText);
        std::string what = std::string("\"") + c.typeText + "\" for language " + std::to_string(c.language);
        EXPECT_EQ(c.typeId, member.getTypeId()) << what;
        EXPECT_STREQ(c.typeName, member.getTypeName(c.language).c_str()) << what;
        EXPECT_STREQ(c.read, member.getReadMethod(c.language).c_str()) << what;
        EXPECT_STREQ(c.write, member.getWriteMethod(c.language).c_str()) << what;
        RaisedError raised = raisedBy([&] { member.validateType(c.language); });
        EXPECT_EQ(c.valid ? 0 : TYPE_NOT_SUPPORTED, raised.code) << what;
    }
}

TEST_F(TypeTableTest, NormalisingRemovesBlanksOnly) {
    EXPECT_STREQ("unsignedlargeint", VariableType("  Unsigned LARGE   Int ").getText().c_str());
    EXPECT_STREQ("char*", VariableType(ACE_CString("char *")).getText().c_str());
    EXPECT_STREQ("\tint\n", VariableType("\tINT\n").getText().c_str());
}

TEST_F(TypeTableTest, SettingAnotherTypeStartsOver) {
    VariableDef member("m");
    member.setType("int");
    member.setType("no such type");
    EXPECT_EQ(0, member.getTypeId());
}

TEST_F(TypeTableTest, LanguageTexts) {
    const char* prefixes[] = {"UNKNOWN", "CPP", "CSHARP", "VBNET", "JAVA", "COM"};
    const char* names[] = {"Unknown Target", "CPP", "C#.NET", "VB.NET", "JAVA", "COM Automation"};
    for (int language = 0; language <= 5; ++language) {
        EXPECT_STREQ(prefixes[language], languagePrefix(language));
        EXPECT_STREQ(names[language], languageDisplayName(language));
    }
    // A code outside the tables reads as unknown instead of past their end.
    EXPECT_STREQ("Unknown Target", languageDisplayName(6));
    EXPECT_STREQ("UNKNOWN", languagePrefix(-1));
}

TEST_F(TypeTableTest, UnsupportedTypeErrorNamesTypeMemberAndTarget) {
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    VariableDef member("count");
    member.setType("unsigned int");
    IVorErrorInfo* error = nullptr;
    try {
        member.validateType(LANGUAGE_JAVA);
    } catch (VorException* exception) {
        EXPECT_EQ(TYPE_NOT_SUPPORTED, exception->getCode());
        error = exception->getErrorInfo();
        delete exception;
    }
    ASSERT_NE(nullptr, error);
    std::unique_ptr<IVorErrorInfo> owned(error);
    EXPECT_EQ(TYPE_NOT_SUPPORTED, error->getCode());
    EXPECT_STREQ("VariableDef:486", error->getLocation().c_str());
    EXPECT_STREQ("", error->getName().c_str());
    EXPECT_EQ((std::vector<std::string>{"unsigned int", "count", "JAVA"}), argumentsOf(error));
    EXPECT_STREQ("The type \"unsigned int\" of the member \"count\" is not supported for the target JAVA.",
                 vor::formatMessageArgs(error->getCode() & 0xffffff, error->getArguments()).c_str());

    VariableDef bytes("data");
    bytes.setType("bytes");
    RaisedError raised = raisedBy([&] { bytes.validateType(LANGUAGE_CSHARP); });
    EXPECT_EQ((std::vector<std::string>{"bytes", "data", "C#.NET"}), raised.arguments);
}

}  // namespace
