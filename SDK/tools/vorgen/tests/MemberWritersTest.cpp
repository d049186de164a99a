#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VariableDef.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vorgen;

std::string memberWritersTestTextOf(const VorFormattedStringBuilder& builder) {
    std::unique_ptr<char[]> text(builder.detach());
    return text ? std::string(text.get(), builder.length()) : std::string();
}

std::string blanks(int count) { return std::string(count, ' '); }
std::string stars(int count) { return std::string(count, '*'); }

struct Member {
    const char* name;
    const char* type;
    const char* comment;
    const char* className;
    const char* initialValue;
    int generateAccessors;
};

const Member COUNT = {"count", "int", "Number of items", "", "", 1};
const Member INT_X = {"x", "int", "c", "", "", 1};
const Member STRING_X = {"x", "string", "the text", "", "", 1};
const Member LONG_L = {"l", "long", "c", "", "", 1};
// Type name and member variable name of 40 and 41 characters together.
const Member WIDE_40 = {"abcdefghijklmnopqrst", "unsigned large", "w", "", "", 1};
const Member WIDE_41 = {"abcdefghijklmnopqrstu", "unsigned large", "w", "", "", 1};
const Member CS_STRING = {"s", "string", "c", "", "", 1};
const Member CS_BOOL = {"b", "bool", "c", "", "", 1};
const Member CS_INT = {"i", "int", "c", "", "", 0};
const Member FLAG = {"flag", "boolean", "c", "", "", 1};
const Member OBJ = {"obj", "native", "c", "MyThing", "", 1};
const Member OBJ_PLAIN = {"obj", "native", "c", "", "", 1};
const Member DATA = {"data", "bytes", "c", "", "", 1};
const Member INNER = {"inner", "voralis", "c", "", "", 1};
const Member NUMBER_5 = {"n", "int", "c", "", "5", 1};
const Member TEXT_HI = {"s", "string", "c", "", "hi", 1};
const Member NO_ACCESSORS = {"count", "int", "Number of items", "", "", 0};

struct WriterCase {
    int language;
    int part;
    const Member& member;
    std::string expected;
};

const std::string CPP_COUNT_ACCESSORS =
    "    /*" + stars(29) + "\n"
    "     * \"count\" (Number of items)\n"
    "     *" + stars(30) + "/\n"
    "    int getcount(void) const\n"
    "    {\n"
    "        return m_count;\n"
    "    }\n"
    "    void setcount(int value)\n"
    "    {\n"
    "        m_count = value;\n"
    "    }\n"
    "\n";

const std::string CPP_STRING_ACCESSORS =
    "    /*" + stars(18) + "\n"
    "     * \"x\" (the text)\n"
    "     *" + stars(19) + "/\n"
    "    const char* getx(void) const\n"
    "    {\n"
    "        return m_x;\n"
    "    }\n"
    "    void setx(const char* value)\n"
    "    {\n"
    "        assignString(m_x, value);\n"
    "    }\n"
    "\n";

const std::string CSHARP_COUNT_PROPERTY =
    "        //" + stars(29) + "\n"
    "        // \"count\" (Number of items)\n"
    "        //" + stars(29) + "\n"
    "        public int count\n"
    "        {\n"
    "            get\n"
    "            {\n"
    "                return m_count;\n"
    "            }\n"
    "            set\n"
    "            {\n"
    "                m_count = value;\n"
    "            }\n"
    "        }\n";

const std::string JAVA_COUNT_ACCESSORS =
    "    //" + std::string(29, '/') + "\n"
    "    // \"count\" (Number of items)\n"
    "    //" + std::string(29, '/') + "\n"
    "    public int getcount()\n"
    "    {\n"
    "        return this.count;\n"
    "    }\n"
    "    public void setcount(int value)\n"
    "    {\n"
    "        this.count = value;\n"
    "    }\n";

const std::string JAVA_OBJ_ACCESSORS =
    "    //" + std::string(13, '/') + "\n"
    "    // \"obj\" (c)\n"
    "    //" + std::string(13, '/') + "\n"
    "    public MyThing getobj()\n"
    "    {\n"
    "        return this.obj;\n"
    "    }\n"
    "    public void setobj(MyThing value)\n"
    "    {\n"
    "        this.obj = value;\n"
    "    }\n";

const WriterCase WRITER_CASES[] = {
    // C++
    {LANGUAGE_CPP, PART_DECLARATION, COUNT, "    int m_count;" + blanks(30) + "/*>. Number of items .<*/\n"},
    {LANGUAGE_CPP, PART_DECLARATION, WIDE_40, "    unsigned long long m_abcdefghijklmnopqrst;/*>. w .<*/\n"},
    {LANGUAGE_CPP, PART_DECLARATION, WIDE_41, "    unsigned long long m_abcdefghijklmnopqrstu;/*>. w .<*/\n"},
    {LANGUAGE_CPP, PART_DECLARATION, STRING_X, "    char* m_x;" + blanks(32) + "/*>. the text .<*/\n"},
    {LANGUAGE_CPP, PART_DECLARATION, LONG_L, "    *** No Type Found *** m_l;" + blanks(16) + "/*>. c .<*/\n"},
    {LANGUAGE_CPP, PART_ACCESSORS, COUNT, CPP_COUNT_ACCESSORS},
    {LANGUAGE_CPP, PART_ACCESSORS, NO_ACCESSORS, CPP_COUNT_ACCESSORS},
    {LANGUAGE_CPP, PART_ACCESSORS, STRING_X, CPP_STRING_ACCESSORS},
    {LANGUAGE_CPP, PART_INITIALIZER, INT_X, "        m_x(0)"},
    {LANGUAGE_CPP, PART_INITIALIZER, STRING_X, "        m_x(0)"},
    {LANGUAGE_CPP, PART_SERIALIZE, STRING_X, "        stream->write(m_x);\n"},
    {LANGUAGE_CPP, PART_DESERIALIZE, STRING_X, "        readString(m_x, stream);\n"},
    {LANGUAGE_CPP, PART_DESERIALIZE, INT_X, "        stream->read(m_x);\n"},
    {LANGUAGE_CPP, PART_RELEASE, STRING_X, "        releaseString(m_x);\n"},
    {LANGUAGE_CPP, PART_RELEASE, INT_X, ""},
    {LANGUAGE_CPP, PART_COPY, STRING_X, "        assignString(m_x, rhs.m_x);\n"},
    {LANGUAGE_CPP, PART_COPY, INT_X, "        m_x = rhs.m_x;\n"},
    {LANGUAGE_CPP, 7, INT_X, ""},
    // C#
    {LANGUAGE_CSHARP, PART_DECLARATION, CS_STRING, "        private string m_s = null;" + blanks(25) + "//.c \n"},
    {LANGUAGE_CSHARP, PART_DECLARATION, CS_BOOL, "        private boolean m_b = false;" + blanks(23) + "//.c \n"},
    {LANGUAGE_CSHARP, PART_DECLARATION, CS_INT, "        private int m_i = 0;" + blanks(31) + "//.c \n"},
    {LANGUAGE_CSHARP, PART_ACCESSORS, COUNT, CSHARP_COUNT_PROPERTY},
    {LANGUAGE_CSHARP, PART_ACCESSORS, NO_ACCESSORS, CSHARP_COUNT_PROPERTY},
    {LANGUAGE_CSHARP, PART_SERIALIZE, CS_INT, "            ostream.WriteInt32(m_i);\n"},
    {LANGUAGE_CSHARP, PART_DESERIALIZE, CS_INT, "            m_i = istream.ReadInt32();\n"},
    {LANGUAGE_CSHARP, PART_SERIALIZE, LONG_L, "            ostream.*** No Appropriate Write Method Found ***(m_l);\n"},
    {LANGUAGE_CSHARP, PART_INITIALIZER, CS_INT, ""},
    {LANGUAGE_CSHARP, PART_RELEASE, CS_STRING, ""},
    {LANGUAGE_CSHARP, PART_COPY, CS_STRING, ""},
    {LANGUAGE_CSHARP, 7, CS_INT, ""},
    // Java
    {LANGUAGE_JAVA, PART_DECLARATION, FLAG, "    private boolean flag = false;" + blanks(33) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, OBJ, "    private MyThing obj = null;" + blanks(34) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, OBJ_PLAIN, "    private Serializable obj = null;" + blanks(34) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, INNER, "    private Message inner = null;" + blanks(34) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, NUMBER_5, "    private int n = 5;" + blanks(37) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, TEXT_HI, "    private String s = \"hi\";" + blanks(34) + "//.c \n"},
    {LANGUAGE_JAVA, PART_DECLARATION, COUNT, "    private int count = 0;" + blanks(37) + "//.Number of items \n"},
    {LANGUAGE_JAVA, PART_ACCESSORS, COUNT, JAVA_COUNT_ACCESSORS},
    {LANGUAGE_JAVA, PART_ACCESSORS, OBJ, JAVA_OBJ_ACCESSORS},
    {LANGUAGE_JAVA, PART_ACCESSORS, NO_ACCESSORS, ""},
    {LANGUAGE_JAVA, PART_SERIALIZE, OBJ, "        serializeObject((Serializable)this.obj, ostream);\n"},
    {LANGUAGE_JAVA, PART_DESERIALIZE, OBJ, "        this.obj = (MyThing)deserializeObject(istream);\n"},
    {LANGUAGE_JAVA, PART_SERIALIZE, OBJ_PLAIN, "        serializeObject(this.obj, ostream);\n"},
    {LANGUAGE_JAVA, PART_DESERIALIZE, OBJ_PLAIN, "        this.obj = deserializeObject(istream);\n"},
    {LANGUAGE_JAVA, PART_SERIALIZE, DATA, "        ostream.writeByteArray(this.data, 0, this.data.length);\n"},
    {LANGUAGE_JAVA, PART_DESERIALIZE, DATA, "        this.data = istream.readByteArray();\n"},
    {LANGUAGE_JAVA, PART_SERIALIZE, INNER, "        this.inner.onSerialize(ostream);\n"},
    {LANGUAGE_JAVA, PART_DESERIALIZE, INNER, "        this.inner.onDeserialize(istream);\n"},
    {LANGUAGE_JAVA, PART_SERIALIZE, LONG_L, "        ostream.writeLong(this.l);\n"},
    {LANGUAGE_JAVA, PART_DESERIALIZE, LONG_L, "        this.l = istream.readLong();\n"},
    {LANGUAGE_JAVA, PART_INITIALIZER, COUNT, ""},
    {LANGUAGE_JAVA, PART_RELEASE, STRING_X, ""},
    {LANGUAGE_JAVA, PART_COPY, STRING_X, ""},
    {LANGUAGE_JAVA, 7, COUNT, ""},
};

VariableDef makeMember(const Member& m) {
    VariableDef member(m.name);
    member.setType(m.type);
    member.setComment(m.comment);
    member.setInitialValue(m.initialValue);
    member.setClassName(m.className);
    member.setGenerateAccessors(m.generateAccessors);
    return member;
}

class MemberWritersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildTypeTable(); }
};

TEST_F(MemberWritersTest, WritesEachFragment) {
    for (const WriterCase& c : WRITER_CASES) {
        VariableDef member = makeMember(c.member);
        VorFormattedStringBuilder builder(true);
        member.generate(c.language, c.part, builder);
        EXPECT_EQ(c.expected, memberWritersTestTextOf(builder))
            << "language " << c.language << ", part " << c.part << ", member " << c.member.name << " of type "
            << c.member.type;
    }
}

TEST_F(MemberWritersTest, LanguagesWithoutMemberCodeWriteNothing) {
    for (int language : {int(LANGUAGE_UNKNOWN), int(LANGUAGE_VBNET), int(LANGUAGE_COM), 6})
        for (int part = -1; part <= 7; ++part) {
            VariableDef member = makeMember(STRING_X);
            VorFormattedStringBuilder builder(true);
            member.generate(language, part, builder);
            EXPECT_EQ(0u, builder.length()) << "language " << language << ", part " << part;
        }
}

// The fragments append at the builder's end and follow its indent unit.
TEST_F(MemberWritersTest, WritesAfterExistingTextWithTheBuildersIndent) {
    VariableDef member = makeMember(STRING_X);
    VorFormattedStringBuilder builder(false);
    builder.formatLine("class X {");
    member.generate(LANGUAGE_CPP, PART_RELEASE, builder);
    member.generate(LANGUAGE_CPP, PART_INITIALIZER, builder);
    EXPECT_EQ("class X {\n\t\treleaseString(m_x);\n\t\tm_x(0)", memberWritersTestTextOf(builder));
}

TEST(VorFormattedStringBuilderTest, IndentsWithTheChosenUnit) {
    VorFormattedStringBuilder tabs(false);
    tabs.indent(2);
    EXPECT_EQ("\t\t", memberWritersTestTextOf(tabs));
    VorFormattedStringBuilder spaces(true);
    spaces.indent(2).indent(0).indent(-1);
    EXPECT_EQ(blanks(8), memberWritersTestTextOf(spaces));
}

TEST(VorFormattedStringBuilderTest, RepeatsNewlinesAndCounts) {
    VorFormattedStringBuilder builder(true);
    EXPECT_EQ(nullptr, std::unique_ptr<char[]>(builder.detach()).get());
    builder.repeat("ab", 3).repeat("x", 0).repeat("y", -2).newline(2).newline(0).format("%d-%s", 42, "z");
    EXPECT_EQ("ababab\n\n42-z", memberWritersTestTextOf(builder));
    EXPECT_EQ(12u, builder.length());
}

TEST(VorFormattedStringBuilderTest, FormatCutsLongResultsTo2047Characters) {
    const std::string longText(3000, 'a');
    VorFormattedStringBuilder builder(true);
    builder.format("%s", longText.c_str());
    EXPECT_EQ(std::string(2047, 'a'), memberWritersTestTextOf(builder));
    VorFormattedStringBuilder lines(true);
    lines.formatLine("<%s>", longText.c_str()).formatLine("next");
    EXPECT_EQ("<" + std::string(2046, 'a') + "\nnext\n", memberWritersTestTextOf(lines));
}

// A builder whose text spans several chunks still hands it out whole.
TEST(VorFormattedStringBuilderTest, TextAcrossChunks) {
    VorFormattedStringBuilder builder(true);
    builder.reserve(16);
    for (int i = 0; i < 10; ++i) builder.formatLine("line %d of the text", i);
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "line " + std::to_string(i) + " of the text\n";
    EXPECT_EQ(expected, memberWritersTestTextOf(builder));
}

}  // namespace
