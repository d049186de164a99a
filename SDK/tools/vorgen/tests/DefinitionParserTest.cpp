#include "SDK/tools/vorgen/ClientDefinition.h"
#include "SDK/tools/vorgen/DefinitionParser.h"
#include "SDK/tools/vorgen/MessageDefinition.h"
#include "SDK/tools/vorgen/RunScriptDefinition.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

using namespace vorgen;
using testing_util::TempDir;
using testing_util::writeFile;

// Every definition the parser hands out, read back through the accessors, one
// line per definition and an indented line per target, member and dependency,
// then "end". next is called twice more after the end, which must stay there.
std::string describe(DefinitionParser& parser) {
    std::ostringstream out;
    while (IDefinition* definition = parser.next()) {
        DefinitionBase& base = static_cast<DefinitionBase&>(*definition);
        switch (definition->getType()) {
        case DEFINITION_MESSAGE: {
            auto& message = static_cast<MessageDefinition&>(base);
            out << "message " << message.getName().c_str() << " ns=" << message.getNamespace().c_str()
                << " native=" << message.isNativeSerialization() << " auto=" << message.isAutoVersioning()
                << " version=" << message.getVersion() << "\n";
            ACE_CString name, type, comment, className;
            while (message.getNextMember(name, type, comment, className))
                out << "  member " << name.c_str() << "|" << type.c_str() << "|" << comment.c_str() << "|"
                    << className.c_str() << "\n";
            break;
        }
        case DEFINITION_CLIENT: {
            auto& client = static_cast<ClientDefinition&>(base);
            out << "client " << client.getName().c_str() << " ns=" << client.getNamespace().c_str()
                << " app=" << client.getApplication().c_str() << " async=" << client.isAsync() << "\n";
            break;
        }
        case DEFINITION_SERVICE:
            out << "service " << base.getName().c_str() << " ns=" << base.getNamespace().c_str() << "\n";
            break;
        case DEFINITION_RUNSCRIPT: {
            auto& script = static_cast<RunScriptDefinition&>(base);
            out << "runscript " << script.getName().c_str() << " ns=" << script.getNamespace().c_str()
                << " options=" << script.getRunOptions().c_str() << " redirection=" << script.isRedirection() << "\n";
            script.resetDependencies();
            ACE_CString dependency;
            while (script.getNextDependency(dependency)) out << "  dependency " << dependency.c_str() << "\n";
            break;
        }
        default:
            out << "kind " << definition->getType() << "\n";
        }
        int language = -1;
        ACE_CString location;
        while (base.getNextTarget(language, location)) out << "  target " << language << " " << location.c_str() << "\n";
    }
    if (parser.next() || parser.next()) out << "next after the end returned a definition\n";
    out << "end";
    return out.str();
}

std::string parseFile(const std::string& path) {
    DefinitionParser parser(path.c_str());
    parser.parse();
    return describe(parser);
}

struct ParseCase {
    const char* what;
    const char* xml;
    const char* expected;
};

const ParseCase PARSE_CASES[] = {
    {"element names ignore case",
     "<DEFINITIONS><Definition type='message' name='A'>"
     "<DataMember name='x' type='int' comment='c' classname='K'/><TARGET name='cpp' location='out'/>"
     "</Definition></DEFINITIONS>",
     "message A ns= native=0 auto=0 version=0\n  member x|int|c|K\n  target 1 out\nend"},
    {"attribute names are exact",
     "<definitions><definition type='service' Name='S' NameSpace='n'/></definitions>",
     "service  ns=\nend"},
    {"every attribute of a message and its members, in file order with duplicates",
     "<definitions><definition type='message' name='M' namespace='com.example' version='7'"
     " autoversioning='true'><datamember name='b' type='string' comment='B'/>"
     "<datamember name='a'/><datamember name='b' type='string' comment='B'/></definition></definitions>",
     "message M ns=com.example native=0 auto=1 version=7\n  member b|string|B|\n  member a|||\n"
     "  member b|string|B|\nend"},
    {"the type ignores case; an unknown type ends the walk",
     "<definitions><definition type='Message' name='A'/><definition type='messages' name='B'/>"
     "<definition type='service' name='C'/></definitions>",
     "message A ns= native=0 auto=0 version=0\nend"},
    {"serialization: lowercased native, anything else the system's own",
     "<definitions><definition type='message' name='N' serialization='NATIVE'/>"
     "<definition type='message' name='V' serialization='voralis'/>"
     "<definition type='message' name='X' serialization='nativ'/><definition type='message' name='D'/>"
     "</definitions>",
     "message N ns= native=1 auto=0 version=0\nmessage V ns= native=0 auto=0 version=0\n"
     "message X ns= native=0 auto=0 version=0\nmessage D ns= native=0 auto=0 version=0\nend"},
    {"autoversioning only for exactly true",
     "<definitions><definition type='message' name='U' autoversioning='TRUE' version='3'/>"
     "<definition type='message' name='F' autoversioning='false' version=''/></definitions>",
     "message U ns= native=0 auto=0 version=3\nmessage F ns= native=0 auto=0 version=0\nend"},
    {"client: application and lowercased async mode",
     "<definitions><definition type='CLIENT' name='C1' namespace='p' application='app' mode='ASYNC'/>"
     "<definition type='client' name='C2' mode='sync'/><definition type='client' name='C3'/></definitions>",
     "client C1 ns=p app=app async=1\nclient C2 ns= app= async=0\nclient C3 ns= app= async=0\nend"},
    {"run script: redirection only for exactly true, the namespace of the class it starts",
     "<definitions><definition type='runscript' name='R1' namespace='com.example' runoptions='-Xmx1g'"
     " isredirection='true'/><definition type='RunScript' name='R2' isredirection='True'/></definitions>",
     "runscript R1 ns=com.example options=-Xmx1g redirection=1\nrunscript R2 ns= options= redirection=0\nend"},
    {"dependencies: exactly selected, by base name, duplicates kept",
     "<definitions><definition type='runscript' name='R'>"
     "<dependency name='scripts/lib\\common.sh' selected='true'/><dependency name='plain.jar' selected='true'/>"
     "<dependency name='a/b/plain.jar' selected='true'/><dependency name='dropped.jar' selected='True'/>"
     "<dependency name='unselected.jar'/><dependency name='dir/' selected='true'/>"
     "</definition></definitions>",
     "runscript R ns= options= redirection=0\n  dependency common.sh\n  dependency plain.jar\n"
     "  dependency plain.jar\n  dependency \nend"},
    {"targets: every spelling, unknown kept as 0, in every kind",
     "<definitions><definition type='service' name='S'><target name='C#.NET' location='cs'/>"
     "<target name='c#'/><target name='vbcom' location='com'/><target name='cobol' location='x'/>"
     "<target name='VB.NET'/><target name='Java' location='j'/><target location='none'/></definition>"
     "<definition type='client' name='C'><target name='cpp' location='c'/></definition>"
     "<definition type='runscript' name='R'><target name='java' location='r'/></definition>"
     "<definition type='message' name='M'><target name='java' location='m'/></definition></definitions>",
     "service S ns=\n  target 2 cs\n  target 2 \n  target 5 com\n  target 0 x\n  target 3 \n  target 4 j\n"
     "  target 0 none\nclient C ns= app= async=0\n  target 1 c\nrunscript R ns= options= redirection=0\n"
     "  target 4 r\nmessage M ns= native=0 auto=0 version=0\n  target 4 m\nend"},
    {"children that belong to another kind are ignored",
     "<definitions><definition type='client' name='C'><datamember name='x' type='int'/></definition>"
     "<definition type='service' name='S'><datamember name='x'/><dependency name='d' selected='true'/>"
     "</definition><definition type='runscript' name='R'><datamember name='x'/></definition>"
     "<definition type='message' name='M'><dependency name='d' selected='true'/></definition></definitions>",
     "client C ns= app= async=0\nservice S ns=\nrunscript R ns= options= redirection=0\n"
     "message M ns= native=0 auto=0 version=0\nend"},
    {"comments, text and unknown elements are ignored at every level",
     "<!-- top --><definitions>text<!-- c --><other><definition type='service' name='Inner'/></other>"
     "<definition type='service' name='S'>x<extra name='y'/><!-- d --></definition></definitions>",
     "service S ns=\nend"},
    {"no definitions element", "<root><definition type='service' name='S'/></root>", "end"},
    {"definitions below the top level",
     "<outer><definitions><definition type='service' name='S'/></definitions></outer>", "end"},
    {"not well-formed", "<definitions broken=1><definition type='service' name='S'/></definitions>", "end"},
    {"only the closing tag missing",
     "<definitions><definition type='service' name='S'><target name='cpp' location='s'/></definition>", "end"},
    {"a definition left open", "<definitions><definition type='service' name='S'></definitions>", "end"},
    {"well-formed up to a bad end", "<definitions><definition type='service' name='S'/></definitions><", "end"},
    {"not XML at all", "this is not a definition file", "end"},
    {"empty file", "", "end"},
};

TEST(DefinitionParserTest, ReadsDefinitionFiles) {
    TempDir dir;
    for (const ParseCase& c : PARSE_CASES) {
        writeFile(dir.file("definitions.xml"), c.xml);
        EXPECT_EQ(c.expected, parseFile(dir.file("definitions.xml"))) << c.what;
    }
}

TEST(DefinitionParserTest, MissingFileGivesNoDefinitions) {
    TempDir dir;
    EXPECT_EQ("end", parseFile(dir.file("missing.xml")));
    EXPECT_EQ("end", parseFile(""));
    EXPECT_EQ("end", parseFile(dir.path()));  // a folder
}

TEST(DefinitionParserTest, ResetWalksAgainFromTheStart) {
    TempDir dir;
    writeFile(dir.file("d.xml"),
              "<definitions><definition type='service' name='A'/><definition type='service' name='B'/>"
              "</definitions>");
    DefinitionParser parser(dir.file("d.xml").c_str());
    parser.parse();
    ASSERT_NE(nullptr, parser.next());
    parser.reset();
    EXPECT_EQ("service A ns=\nservice B ns=\nend", describe(parser));
}

// The document may name other files (an external DTD, external entities);
// none of them is read, so nothing of theirs reaches a definition.
TEST(DefinitionParserTest, NothingNamedByTheDocumentIsFetched) {
    TempDir dir;
    // Loaded, the DTD would declare the entity the definition's name refers to.
    writeFile(dir.file("names.dtd"), "<!ENTITY secretname 'SECRET'>");
    writeFile(dir.file("more.xml"), "<definition type='service' name='SECRET'/>");
    const std::string doctypes[] = {
        "<!DOCTYPE definitions SYSTEM 'names.dtd'>",
        "<!DOCTYPE definitions [<!ENTITY % ext SYSTEM 'names.dtd'> %ext;]>",
        "<!DOCTYPE definitions [<!ENTITY % ext SYSTEM 'file://" + dir.file("names.dtd") + "'> %ext;]>",
    };
    for (const std::string& doctype : doctypes) {
        writeFile(dir.file("definitions.xml"),
                  doctype + "<definitions><definition type='service' name='&secretname;'/></definitions>");
        std::string described = parseFile(dir.file("definitions.xml"));
        EXPECT_EQ(std::string::npos, described.find("SECRET")) << doctype << ": " << described;
    }
    // Without its external subset the document itself is still read.
    writeFile(dir.file("definitions.xml"), doctypes[0] + "<definitions><definition type='service'/></definitions>");
    EXPECT_EQ("service  ns=\nend", parseFile(dir.file("definitions.xml")));

    const std::string entities[] = {"more.xml", "file://" + dir.file("more.xml")};
    for (const std::string& entity : entities) {
        writeFile(dir.file("definitions.xml"),
                  "<!DOCTYPE definitions [<!ENTITY more SYSTEM '" + entity + "'>]><definitions>&more;</definitions>");
        EXPECT_EQ("end", parseFile(dir.file("definitions.xml"))) << entity;
    }
}

// The path reaches the XML parser cut to its first 1023 characters.
TEST(DefinitionParserTest, LongPathIsCutTo1023Characters) {
    TempDir dir;
    std::string path = dir.path();
    while (path.size() < 800) {
        path += "/" + std::string(100, 'd');
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    }
    path += "/" + std::string(1023 - path.size() - 1, 'f');
    ASSERT_EQ(1023u, path.size());
    writeFile(path, "<definitions><definition type='service' name='Cut'/></definitions>");
    EXPECT_EQ("service Cut ns=\nend", parseFile(path));
    EXPECT_EQ("service Cut ns=\nend", parseFile(path + "beyond"));
}

}  // namespace
