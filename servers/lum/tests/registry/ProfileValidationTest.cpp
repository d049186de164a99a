// The profile checks: the format-version rules and the schema the registry
// chooses at start.
#include "servers/lum/registry/ConfigManager.h"
#include "servers/lum/registry/ProfileChecks.h"
#include "testing/ErrorExpectations.h"
#include "testing/FakeRud.h"
#include "servers/lum/registry/FileConfigStorage.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

// The shared base for two kinds of test: some call the static checks of ProfileChecks directly,
// while the schema tests go through config. The fixture does not call config.init(), because
// init() picks the schema and each schema test must first arrange its own environment and files.
class ProfileValidationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    TempDir dir;
    testing_util::FakeRud rud;
    ConfigManager config;
};

// A missing version is judged by the 3.1 rules but has its own error code. Control/Timeout passes
// in 3.1 and fails in 3.2, and VERSION_NUM is refused in 3.2 only under ORK. The rules do not
// reach 3.3 or 4.0, nor 3.10, which must not be taken for 3.1.
TEST_F(ProfileValidationTest, FormatRules) {
    // Code 0 with no arguments means the profile is accepted. For a broken format rule the
    // arguments are the version applied and the offending path. The row "3.1 first TEP" has two
    // refused attributes and expects blockHostOnTimeout although it is written second, so the
    // order in the text does not decide which is reported.
    struct Case {
        const char* name;
        std::string profile;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"unversioned Method", "<Profile><Control><Method/></Control></Profile>", lum::FORMAT_RULE_BROKEN_UNVERSIONED,
         {"3.1", "Control/Method"}},
        {"3.2 Timeout", "<Profile version=\"3.2\"><Control><Timeout/></Control></Profile>", lum::FORMAT_RULE_BROKEN,
         {"3.2", "Control/Timeout"}},
        {"3.1 allowed children", "<Profile version=\"3.1\"><Control><Timeout/>t<ControlCode/></Control></Profile>", 0,
         {}},
        {"3.1 first TEP", "<Profile version=\"3.1\"><TEP blockHostOnVersionMismatch=\"x\" blockHostOnTimeout=\"y\"/>"
                          "<TEP/></Profile>",
         lum::FORMAT_RULE_BROKEN, {"3.1", "TEP/@blockHostOnTimeout"}},
        {"3.1 second TEP ignored", "<Profile version=\"3.1\"><TEP/><TEP blockHostOnTimeout=\"y\"/></Profile>", 0, {}},
        {"3.2 VERSION_NUM under ORK",
         "<Profile version=\"3.2\"><KELO><ORK><osTypes><osType><env name=\"VERSION_NUM\"/></osType></osTypes></ORK>"
         "</KELO></Profile>",
         lum::VERSION_NUM_SET, {"/Profile/KELO/ORK/osTypes/osType/env"}},
        {"3.1 VERSION_NUM", "<Profile version=\"3.1\"><ORK><osTypes><env name=\"VERSION_NUM\"/></osTypes></ORK></Profile>",
         0, {}},
        {"3.2 VERSION_NUM elsewhere",
         "<Profile version=\"3.2\"><Service><osTypes><env name=\"VERSION_NUM\"/></osTypes></Service></Profile>", 0, {}},
        {"3.3", "<Profile version=\"3.3\"><Control><X/></Control></Profile>", 0, {}},
        {"4.0", "<Profile version=\"4.0\"><Control><X/></Control></Profile>", 0, {}},
        {"3.10", "<Profile version=\"3.10\"><Control><X/></Control></Profile>", 0, {}},
    };
    for (const Case& c : cases) {
        // Turns whatever the check raises into a value, with code 0 when it raises nothing, so
        // good and bad rows share the same comparisons.
        RaisedError raised = raisedBy([&] { ProfileChecks::validateVersion(c.profile.c_str()); });
        EXPECT_EQ(c.code, raised.code) << c.name;
        EXPECT_EQ(c.arguments, raised.arguments) << c.name;
    }
}

TEST_F(ProfileValidationTest, TheProfileCheckAsksTheOrchestrationLayer) {
    // The two resource groups differ on purpose, g on the Consumer and m on the ORK element, so
    // the recorded calls show where each came from.
    const std::string profile =
        "<Profile><Consumer applicationName=\"a\" consumerId=\"/c\" resourceGroupName=\"g\" resReq=\"select[x]\"/>"
        "<KELO version=\"4.0\"><ORK resourceGroupName=\"m\"/></KELO><Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";
    EXPECT_EQ(0, raisedBy([&] { ProfileChecks::checkAppProfile(profile.c_str()); }).code);
    std::vector<std::string> asked;
    // Only the two verifying functions are collected; other calls to the fake do not disturb the
    // expected list.
    for (const auto& call : rud.calls()) {
        if (call.function == "rud_verifyconsumerpath") asked.push_back(call.get("consumerPath") + " " + call.get("resourceGroup"));
        if (call.function == "rud_verifyresreq") asked.push_back(call.get("requirement"));
    }
    // The path /c is verified twice, first with the Consumer's group and then with the ORK's, and
    // the resource requirement comes last. The order is part of the check.
    EXPECT_EQ((std::vector<std::string>{"/c g", "/c m", "select[x]"}), asked);
    // The fake now fails the path check. The profile is the one accepted above, so the refusal can
    // only come from the layer's answer.
    rud.script("answer rud_verifyconsumerpath -1 3");
    EXPECT_EQ(static_cast<int32_t>(0x890080f9),
              raisedBy([&] { ProfileChecks::checkAppProfile(profile.c_str()); }).code);
}

// Adds what is needed to watch the choice of schema: a small schema to install, the location the
// storage ended up with, and profiles in the matching namespace. The environment must be set
// before config.init(), since the choice is made there.
class SchemaChoiceTest : public ProfileValidationTest {
protected:
    // A schema of our namespace whose Profile holds any X elements.
    void writeSchema(const std::string& path) {
        // The sequence allows X any number of times and nothing else, so a Y is refused. With
        // qualified local elements, X too must be in the target namespace.
        testing_util::writeFile(
            path, std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") +
                      ProfileChecks::PROFILE_NAMESPACE +
                      "\" elementFormDefault=\"qualified\"><xs:element name=\"Profile\"><xs:complexType>"
                      "<xs:sequence><xs:element name=\"X\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence>"
                      "</xs:complexType></xs:element></xs:schema>");
    }
    // The cast is unchecked and holds only while the manager's storage is a FileConfigStorage.
    std::string location() { return static_cast<FileConfigStorage*>(config.getStorage())->getSchemaLocation().c_str(); }
    // A default namespace also covers child elements, so the X or Y in the body needs no prefix to
    // match the schema.
    std::string inNamespace(const std::string& body) {
        return std::string("<Profile xmlns=\"") + ProfileChecks::PROFILE_NAMESPACE + "\">" + body + "</Profile>";
    }
};

TEST_F(SchemaChoiceTest, ANamedSchemaIsUsedUnchanged) {
    ScopedEnv home("KELO_HOME", dir.path().c_str());
    // The named file does not exist, yet init() succeeds: an explicit schema is taken as given and
    // not looked up at this point.
    ASSERT_EQ(0, config.init(dir.file("profiles").c_str(), "/no/such file.xsd"));
    // The location is the namespace, a blank and the path. The blank inside a named path is kept,
    // while the default path below has its blank escaped.
    EXPECT_EQ(std::string(ProfileChecks::PROFILE_NAMESPACE) + " /no/such file.xsd", location());
}

TEST_F(SchemaChoiceTest, TheDefaultSchemaUnderAHomeWithABlankIsFoundAndUsed) {
    const std::string home = dir.file("kelo home");
    // Parents come first because mkdir makes a single level.
    for (const std::string& d : {home, home + "/4.0", home + "/4.0/schema"}) mkdir(d.c_str(), 0755);
    writeSchema(home + "/4.0/schema/ApplicationProfile.xsd");
    ScopedEnv keloHome("KELO_HOME", home.c_str());
    // Attached before init(), which is where the chosen location is logged.
    testing_util::LogCollector log("lum.configManager.LumConfigManager", log4cxx::Level::getDebug());
    ASSERT_EQ(0, config.init(dir.file("profiles").c_str(), ""));
    // Blanks separate the entries of a schema location, so "kelo home" has to appear as
    // "kelo%20home" to remain one path.
    const std::string expected = std::string(ProfileChecks::PROFILE_NAMESPACE) + " " + dir.file("kelo%20home") +
                                 "/4.0/schema/ApplicationProfile.xsd";
    EXPECT_EQ(expected, location());
    EXPECT_TRUE(log.contains("DEBUG", "ConfigManager::init(): Using: " + expected + " for application profile validation."));
    EXPECT_EQ(0, config.validateAppProfile(inNamespace("<X/><X/>").c_str()));
    // This profile is well formed, so the refusal shows that the schema is really applied and not
    // merely located.
    RaisedError refused = raisedBy([&] { config.validateAppProfile(inNamespace("<Y/>").c_str()); });
    EXPECT_EQ(static_cast<int32_t>(0xcd00ea61), refused.code);
}

TEST_F(SchemaChoiceTest, WithoutASchemaOnlyWellFormednessCounts) {
    ScopedEnv home("KELO_HOME", dir.path().c_str());
    // Passed as null so that a value in the tester's own environment cannot supply a schema; the
    // temporary home has no 4.0/schema folder either.
    ScopedEnv noSchema("LUM_APP_PROFILE_SCHEMA", nullptr);
    testing_util::LogCollector log("lum.configManager.LumConfigManager", log4cxx::Level::getDebug());
    ASSERT_EQ(0, config.init(dir.file("profiles").c_str(), ""));
    EXPECT_EQ("", location());
    EXPECT_TRUE(log.contains("DEBUG", "ConfigManager::init(): Schema validation not enabled. "));
    // Without a schema even an unknown document element passes.
    EXPECT_EQ(0, config.validateAppProfile("<Anything/>"));
    // The unclosed element is still refused, with the same code as a schema violation, so the code
    // does not tell the two apart.
    RaisedError refused = raisedBy([&] { config.validateAppProfile("<Profile>"); });
    EXPECT_EQ(static_cast<int32_t>(0xcd00ea61), refused.code);
}

// The shipped schema, installed as the stack's run command installs it (the
// two files linked under <home>/4.0/schema), is found and used by default:
// the samples validate, with or without the registry's namespace, and a
// misspelt section is refused with the parser's text naming it.
TEST_F(SchemaChoiceTest, TheShippedSchemaValidatesTheSamplesAndRefusesAMisspeltElement) {
    const std::string home = dir.file("stack");
    for (const std::string& d : {home, home + "/4.0", home + "/4.0/schema"}) mkdir(d.c_str(), 0755);
    // Both files have to be linked, as the location expected below lists one after the other.
    for (const char* name : {"ApplicationProfile.xsd", "ApplicationProfileElements.xsd"})
        ASSERT_EQ(0, symlink(((std::string(KELO_SOURCE_DIR) + "/profile/schema/") + name).c_str(),
                             (home + "/4.0/schema/" + name).c_str()));
    ScopedEnv keloHome("KELO_HOME", home.c_str());
    ScopedEnv noSchema("LUM_APP_PROFILE_SCHEMA", nullptr);
    ASSERT_EQ(0, config.init(dir.file("profiles").c_str(), ""));
    // Two parts split by a line feed: a namespace with its path, then the second file's path
    // alone. With only the first file installed, as in the blank-in-home test, there is no second
    // part.
    EXPECT_EQ(std::string(ProfileChecks::PROFILE_NAMESPACE) + " " + home + "/4.0/schema/ApplicationProfile.xsd\n" +
                  home + "/4.0/schema/ApplicationProfileElements.xsd",
              location());

    for (const char* sample : {"sampleAppProfile.xml", "vorping4.0.xml", "vorexec4.0.xml"}) {
        // Adds the sample's name to any failure message in this round of the loop.
        SCOPED_TRACE(sample);
        const std::string profile = testing_util::readFile((std::string(KELO_SOURCE_DIR) + "/samples/") + sample);
        EXPECT_EQ(0, config.validateAppProfile(profile.c_str()));
        std::string namespaced = profile;
        const size_t open = namespaced.find("<Profile ");
        // The search text includes the blank after the element name, so a sample must have at
        // least one attribute on Profile.
        ASSERT_NE(std::string::npos, open);
        // "<Profile " is nine characters long, so the text goes in right before the first
        // attribute. It ends with its own blank to keep the two apart.
        namespaced.insert(open + 9, std::string("xmlns=\"") + ProfileChecks::PROFILE_NAMESPACE + "\" ");
        EXPECT_EQ(0, config.validateAppProfile(namespaced.c_str()));
    }

    struct Case {
        const char* name;
        const char* profile;
        const char* named;  // in the refusal's text
    } refused[] = {
        {"a misspelt section", "<Profile><Consumer consumerId=\"/a\"/><SessionType/></Profile>", "SessionType"},
        {"a misspelt KELO child", "<Profile><KELO version=\"4.0\"><OKR/></KELO></Profile>", "OKR"},
        {"a misspelt Type", "<Profile><SessionTypes><Typ name=\"t\"/></SessionTypes></Profile>", "Typ"},
        {"another document element", "<Profiles><Consumer/></Profiles>", "Profiles"},
        {"an empty profile", "<Profile/>", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        RaisedError raised = raisedBy([&] { config.validateAppProfile(c.profile); });
        EXPECT_EQ(static_cast<int32_t>(0xcd00ea61), raised.code);
        // Stops here if there are no arguments, since the next check reads the first one.
        ASSERT_FALSE(raised.arguments.empty());
        EXPECT_NE(std::string::npos, raised.arguments[0].find(c.named)) << raised.arguments[0];
    }
}

}  // namespace
