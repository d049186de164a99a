// The package descriptor as the properties read it for one host: which
// osType applies, the values as written, the environment and PATH, the
// success codes, and descriptors that are refused.
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/DeployProperty.h"
#include "servers/repositoryService/keloDeployLib/tests/InstallFixture.h"

namespace {

using deployment::DeployProperty;
using namespace install_test;

// Holds what one parse of a descriptor yields: the result code, both commands with their
// time-outs, the install success codes and both variable maps. The values are copies, so a test
// can check them after the property that produced them is gone.
struct Read {
    int result = 0;
    std::string install, uninstall;
    int installTimeout = 0, uninstallTimeout = 0;
    std::string installCodes;
    DeployProperty::Variables installEnv, uninstallEnv;
};

class DescriptorTest : public InstallFixture {
protected:
    // Writes the xml to deployment.xml, overwriting the one of an earlier call, and parses it with
    // a new property, so no row of a table sees values of the row before. The getters run even
    // when parse() fails, because the tests of refused descriptors also check what is left in the
    // environment then.
    Read read(const std::string& xml, const std::string& resource, const std::string& moduleDir = "/mod") {
        const std::string path = sources.file("deployment.xml");
        writeFile(path, xml);
        DeployProperty property;
        property.init(path.c_str(), resource.c_str(), moduleDir.c_str());
        Read got;
        got.result = property.parse();
        ACE_CString command, codes;
        property.getInstallCommand(command, got.installTimeout, codes);
        got.install = command.c_str();
        got.installCodes = codes.c_str();
        // This call reuses command and codes, so the install values must have been copied into got
        // before it. The uninstall success codes are not kept.
        property.getUninstallCommand(command, got.uninstallTimeout, codes);
        got.uninstall = command.c_str();
        got.installEnv = property.getInstallEnv();
        got.uninstallEnv = property.getUninstallEnv();
        return got;
    }
};

// Wraps osType elements in an install section only. Descriptors built with it have no uninstall
// section, which is why the table below expects an empty uninstall command in each row.
std::string install(const std::string& osTypes) {
    return "<Deployment><install><osTypes>" + osTypes + "</osTypes></install></Deployment>";
}

// An entry is taken as a whole, and its position does not matter. With the host linux, "all"
// (time-out 7) and a linux entry without a command (time-out 3), the result is all.sh with 7, not
// 3: an entry without a command does not count as a match, and none of its values are mixed in.
TEST_F(DescriptorTest, TheHostsEntryWinsAndAllIsTheFallback) {
    const std::string all = R"(<osType name="all" startCmd="all.sh" timeout="7" successCodes="0,1"/>)";
    const std::string linux = R"(<osType name="linux" startCmd="linux.sh" timeout="9" successCodes="0"/>)";
    const struct {
        const char* what;
        std::string xml;
        std::string resource;
        std::string command;
        int timeout;
        std::string codes;
    } cases[] = {
        {"only all", install(all), "linux", "all.sh", 7, "0,1"},
        {"all, then the host's", install(all + linux), "linux", "linux.sh", 9, "0"},
        {"the host's, then all", install(linux + all), "linux", "linux.sh", 9, "0"},
        {"another host's only", install(linux), "aix", "", 0, ""},
        {"the host's without a command", install(all + R"(<osType name="linux" timeout="3"/>)"), "linux", "all.sh", 7,
         "0,1"},
        {"no name matches an empty resource", install(R"(<osType startCmd="plain.sh"/>)" + all), "", "plain.sh", 0, ""},
        {"letters as time-out", install(R"(<osType name="all" startCmd="x" timeout="abc"/>)"), "linux", "x", 0, ""},
        {"digits then a letter", install(R"(<osType name="all" startCmd="x" timeout=" 30x"/>)"), "linux", "x", 30, ""},
        {"other elements, comments and text", "<Deployment><!-- c --><other/>text<install>t<osTypes><x/>" + all +
                                                  "</osTypes></install></Deployment>",
         "linux", "all.sh", 7, "0,1"},
        {"a reference in the command", install(R"(<osType name="all" startCmd="${KELO_HOME}/run"/>)"), "linux",
         home.path() + "/run", 0, ""},
    };
    for (const auto& c : cases) {
        const Read got = read(c.xml, c.resource);
        // Finding no entry for the host is not an error: the row with only a linux entry read for
        // aix also returns 0, with an empty command, time-out 0 and no codes.
        EXPECT_EQ(0, got.result) << c.what;
        EXPECT_EQ(c.command, got.install) << c.what;
        EXPECT_EQ(c.timeout, got.installTimeout) << c.what;
        EXPECT_EQ(c.codes, got.installCodes) << c.what;
        EXPECT_EQ("", got.uninstall) << c.what;
    }
}

// Each section picks its entry on its own: for linux, install falls back to "all" while uninstall
// skips aix and takes the linux entry. The variable EMPTY has no text and is left out of the map,
// whereas the blanks around "a" are kept.
TEST_F(DescriptorTest, InstallAndUninstallAreIndependentAndCarryTheirVariables) {
    const Read got = read(R"(<Deployment>
        <install><osTypes><osType name="all" startCmd="i.sh">
            <env name="A">1</env><env name="A">2</env><env name="EMPTY"/><env name="BLANKS"> a </env>
        </osType></osTypes></install>
        <uninstall><osTypes><osType name="aix" startCmd="no.sh"/><osType name="linux" startCmd="u.sh" timeout="4">
            <env name="Path">/extra</env><env name="B">b</env>
        </osType></osTypes></uninstall></Deployment>)",
                          "linux");
    EXPECT_EQ(0, got.result);
    EXPECT_EQ("i.sh", got.install);
    EXPECT_EQ("u.sh", got.uninstall);
    EXPECT_EQ(4, got.uninstallTimeout);
    // The first value of a name wins; PATH (any case) of either section goes in front of both.
    EXPECT_EQ((DeployProperty::Variables{{"A", "1"}, {"BLANKS", " a "}, {"PATH", "/mod:/extra"}}), got.installEnv);
    // Only PATH is shared between the sections. B stays out of the install map, and A and BLANKS
    // stay out of this one.
    EXPECT_EQ((DeployProperty::Variables{{"B", "b"}, {"PATH", "/mod:/extra"}}), got.uninstallEnv);
}

TEST_F(DescriptorTest, TheEnvironmentIsSetForTheCommand) {
    // PATH gets a known value first, because the checks below compare the complete string.
    testing_util::ScopedEnv path("PATH", "/usr/bin:/bin");
    testing_util::ScopedEnv a("KELO_TEST_A", nullptr);
    const std::string path1 = sources.file("deployment.xml");
    writeFile(path1, R"(<Deployment><install><osTypes><osType name="all" startCmd="i">
        <env name="KELO_TEST_A">${KELO_HOME}/a</env><env name="PATH">/extra</env></osType></osTypes></install>
        <uninstall><osTypes><osType name="all" startCmd="u"/></osTypes></uninstall></Deployment>)");
    {
        // The property lives in a block of its own, so that the last check runs after its
        // destructor.
        DeployProperty property;
        property.init(path1.c_str(), "linux", "/mod");
        ASSERT_EQ(0, property.parse());
        // The argument selects the section, 1 for install and 0 for uninstall. The module folder
        // comes first in PATH, then the descriptor's /extra, then the PATH the process had before.
        property.setupEnvironment(1);
        EXPECT_STREQ("/mod:/extra:/usr/bin:/bin", std::getenv("PATH"));
        EXPECT_EQ(home.path() + "/a", std::string(std::getenv("KELO_TEST_A")));
        // The uninstall after a failed install: the first PATH stays the base.
        property.setupEnvironment(0);
        // Were the second call to build on the PATH set by the first, the value would be
        // /mod:/extra:/mod:/extra:/usr/bin:/bin.
        EXPECT_STREQ("/mod:/extra:/usr/bin:/bin", std::getenv("PATH"));
    }
    EXPECT_EQ(home.path() + "/a", std::string(std::getenv("KELO_TEST_A"))) << "the variables outlive the object";
}

TEST_F(DescriptorTest, RefusedDescriptorsAreParseErrors) {
    // The file really exists and has known content, so an entity that did get resolved would show
    // up as the value of the variable S.
    const std::string secret = sources.file("secret");
    writeFile(secret, "TOP-SECRET");
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"root in other letter case", "<deployment><install/></deployment>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"not well-formed", "<Deployment><install></Deployment>"},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE Deployment [<!ENTITY x SYSTEM \"file://" + secret +
             "\">]><Deployment><install><osTypes><osType name=\"all\" startCmd=\"i\"><env name=\"S\">&x;</env>"
             "</osType></osTypes></install></Deployment>"},
    };
    for (const auto& c : cases) {
        // A new collector for each row keeps the count of ERROR lines below to that row alone.
        testing_util::LogCollector errors{"CLI.dpl.download.DeployProperty"};
        const Read got = read(c.xml, "all");
        EXPECT_EQ(hex(deployment::PARSE_FAILED), hex(got.result)) << c.what;
        const std::vector<std::string> lines = errors.messagesAt("ERROR");
        // Exactly one line is expected per refusal. The check has to stop the test, because
        // lines[0] is read next.
        ASSERT_EQ(1u, lines.size()) << c.what;
        EXPECT_NE(std::string::npos, lines[0].find("Code[S87003]")) << lines[0];
        for (const auto& variable : got.installEnv)
            EXPECT_EQ(std::string::npos, variable.second.find("TOP-SECRET")) << c.what;
        // The module folder still goes on PATH.
        EXPECT_EQ("/mod", got.installEnv.at("PATH")) << c.what;
    }
}

// A missing file differs from a refused one: parse() succeeds, there is no command, and even the
// module folder is not put on PATH.
TEST_F(DescriptorTest, AMissingDescriptorIsEmpty) {
    DeployProperty property;
    property.init(sources.file("none.xml").c_str(), "all", "/mod");
    EXPECT_EQ(0, property.parse());
    ACE_CString command, codes;
    int timeout = -1;
    property.getInstallCommand(command, timeout, codes);
    EXPECT_EQ("", std::string(command.c_str()));
    EXPECT_TRUE(property.getInstallEnv().empty()) << "PATH is not touched";
}

// An empty list or a lone "^" accepts any of these codes, and "^" before a list inverts it:
// "^1:255" rejects 2, 3 and 5 and leaves 0. A range may be written backwards, so "2:0" equals
// "0:2". The empty item in "1,,2" does not stand for 0, and "3a" is read as 3.
TEST(SuccessCodesTest, ListsAgainstExitCodes) {
    // The order ties in with the accepted columns: accepted[i] is the answer for exits[i], so a
    // new code needs a new column in every row and a higher loop limit.
    const int exits[] = {0, 2, 3, 5};
    const struct {
        const char* codes;
        std::vector<bool> accepted;  // for 0, 2, 3, 5
    } cases[] = {
        {"", {true, true, true, true}},       {"^", {true, true, true, true}},
        {"0", {true, false, false, false}},   {"0,3010", {true, false, false, false}},
        {"0:2", {true, true, false, false}},  {"2:0", {true, true, false, false}},
        {"^0", {false, true, true, true}},    {"^1:255", {true, false, false, false}},
        {"1,,2", {false, true, false, false}}, {" 3", {false, false, true, false}},
        {"3a", {false, false, true, false}},  {"5,3", {false, false, true, true}},
    };
    // Matching a code needs neither init() nor parse(), so one bare object serves all rows.
    DeployProperty property;
    for (const auto& c : cases)
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.accepted[i], property.isCodeInCodes(c.codes, exits[i])) << "'" << c.codes << "' " << exits[i];
}

}  // namespace
