// The ork section of an application profile: defaults, the OS-type entries
// and their expansion, the "all" entry, and the time-out texts.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumStringToUnsigned.h"
#include "servers/lum/orks/LumXmlOrkSection.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Texts = std::vector<ACE_CString>;
using lum_test::expectRaised;

class OrkSectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VorXmlUtil::initialize(); }

    // A profile whose KELO element holds the given text.
    static ACE_CString profile(const std::string& kelo, const std::string& keloAttributes = " version=\"4.0\"") {
        return ("<Profile><Consumer applicationName=\"A\" consumerId=\"/A\"/><KELO" + keloAttributes + ">" + kelo +
                "</KELO></Profile>")
            .c_str();
    }

    XmlOrkSection parsed(const ACE_CString& text, bool sharedTop = true) {
        XmlOrkSection section;
        section.parse(text, "A", sharedTop);
        return section;
    }
};

TEST(StringToUnsignedTest, ReadsTheTextInTwoHalves) {
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"60", 60}, {"300", 300}, {"", 0}, {"7", 7}, {"4294967295", 4294967295u}, {"60s", 600}, {" 60", 60},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(value, stringToUnsigned(text)) << "'" << text << "'";
}

TEST_F(OrkSectionTest, WithoutAnOrkElementEveryValueIsItsDefault) {
    XmlOrkSection section = parsed(profile("<TEP startUpTimeout=\"9\"/>"));
    EXPECT_EQ(ACE_CString(""), section.getResReq());
    EXPECT_EQ(ACE_CString("ManagementHosts"), section.getResourceGroupName());
    EXPECT_EQ(60, section.getStartUpTimeout());
    EXPECT_EQ(300, section.getShutDownTimeout());
    EXPECT_EQ(ACE_CString("${ANK_SHARED_TOP}/kelo/work"), section.getWorkDir());
    EXPECT_EQ(ACE_CString("4.0"), section.getVersion());
    EXPECT_TRUE(section.getOsTypes().empty());
}

// A unit suffix is read as the unit it names; a text that is no number of
// seconds is refused with a warning naming it, and the default is used.
TEST_F(OrkSectionTest, TimeOutTextsAreReadInTheirUnitsOrRefused) {
    struct Case {
        const char *startUp, *shutDown;
        int32_t startUpSeconds, shutDownSeconds;
        int warnings;
    };
    const std::vector<Case> cases = {
        {"0", "0", 60, 300, 0},        {"120", "30", 120, 30, 0},      {"", "", 60, 300, 0},
        {"60s", "5", 60, 5, 0},        {"2m", "1h", 120, 3600, 0},      {" 90s ", "0s", 90, 300, 0},
        {"x", "60x", 60, 300, 2},      {"s", "1.5m", 60, 300, 2},       {"-5", "5 s", 60, 300, 2},
        {"600000h", "300", 60, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startUp) + " / " + c.shutDown);
        testing_util::LogCollector log("lum.orkManager.LumXmlOrkSection");
        XmlOrkSection section = parsed(profile(std::string("<ORK startUpTimeout=\"") + c.startUp +
                                               "\" shutDownTimeout=\"" + c.shutDown + "\"/>"));
        EXPECT_EQ(c.startUpSeconds, section.getStartUpTimeout());
        EXPECT_EQ(c.shutDownSeconds, section.getShutDownTimeout());
        const std::vector<std::string> warnings = log.messagesAt("WARN");
        ASSERT_EQ(static_cast<size_t>(c.warnings), warnings.size());
        if (c.warnings > 0) {
            EXPECT_NE(std::string::npos, warnings[0].find("is not a number of seconds")) << warnings[0];
        }
    }
}

TEST_F(OrkSectionTest, EntriesAreReadWithTheirDefaultsAndExpanded) {
    XmlOrkSection section = parsed(profile(
        "<ORK resReq=\"select[mem]\" resourceGroupName=\"G\" workDir=\"/w/${VERSION_NUM}\"><osTypes>"
        "<osType name=\"NTX86\" startCmd=\"${BIN}/ork\" runAs=\"svc\">"
        "<env name=\"BIN\">/opt/${VERSION_NUM}</env><env name=\"LIB\">${BIN}/lib</env></osType>"
        "<osType name=\"Linux64\"/>"
        "<osType name=\"SOL64\" workDir=\"/first\"/><osType name=\"SOL64\" workDir=\"/second\"/>"
        "</osTypes></ORK>"));
    EXPECT_EQ(ACE_CString("select[mem]"), section.getResReq());
    EXPECT_EQ(ACE_CString("G"), section.getResourceGroupName());
    const XmlOsType nt = section.getOsType("NTX86", "A");
    EXPECT_EQ(ACE_CString("/opt/4.0/ork"), nt.getStartCmd());
    EXPECT_EQ(ACE_CString("svc"), nt.getRunAs());
    // The section's work directory, expanded with the entry's variables.
    EXPECT_EQ(ACE_CString("/w/4.0"), nt.getWorkDir());
    // A later env element sees the earlier ones.
    EXPECT_EQ((Texts{"BIN=/opt/4.0", "LIB=/opt/4.0/lib"}), nt.getEnv());
    // The stack's hosts start the stack folder's program by default.
    EXPECT_EQ(ACE_CString("${KELO_HOME}/bin/ork"), section.getOsType("Linux64", "A").getStartCmd());
    EXPECT_EQ(ACE_CString(""), section.getOsType("Linux64", "A").getRunAs());
    // The later of two entries of one name is the entry.
    EXPECT_EQ(ACE_CString("/second"), section.getOsType("SOL64", "A").getWorkDir());
    EXPECT_EQ(3u, section.getOsTypes().size());
}

TEST_F(OrkSectionTest, AnEntryOfAnotherTypeWithoutStartCommandGetsTheVersionedOne) {
    XmlOrkSection section = parsed(profile("<ORK><osType name=\"NTX64\"/></ORK>"));
    EXPECT_EQ(ACE_CString("${KELO_HOME}/4.0/${ANK_MACHINE_TYPE}/etc/ork"),
              section.getOsType("NTX64", "A").getStartCmd());
}

TEST_F(OrkSectionTest, WithoutASharedTopItsVariableBecomesTheConfigurationFolder) {
    XmlOrkSection section =
        parsed(profile("<ORK><osType name=\"NTX86\" startCmd=\"${ANK_SHARED_TOP}/bin/ork\"/></ORK>"), false);
    const XmlOsType nt = section.getOsType("NTX86", "A");
    EXPECT_EQ(ACE_CString("${ANK_CONFDIR}/../../kelo/work"), nt.getWorkDir());
    EXPECT_EQ(ACE_CString("${ANK_CONFDIR}/../../bin/ork"), nt.getStartCmd());
    EXPECT_EQ(ACE_CString("${ANK_SHARED_TOP}/kelo/work"), parsed(profile("<ORK><osType name=\"NTX86\"/></ORK>"))
                                                              .getOsType("NTX86", "A")
                                                              .getWorkDir());
    EXPECT_EQ(ACE_CString("/x/${ANK_CONFDIR}/../../y/${ANK_SHARED_TOP}"),
              XmlOsType::replaceSharedTop("/x/${ANK_SHARED_TOP}/y/${ANK_SHARED_TOP}", false));
}

// The "all" entry is built for the first type that needs it and then serves
// every type without an entry, until the next parse.
TEST_F(OrkSectionTest, TheAllEntryLastsUntilTheNextParse) {
    const ACE_CString text = profile("<ORK><osType name=\"NTX86\"/></ORK>");
    XmlOrkSection section = parsed(text);
    EXPECT_EQ(ACE_CString("NTX86"), section.getOsType("NTX86", "A").getName());
    const XmlOsType forNt64 = section.getOsType("NTX64", "A");
    EXPECT_EQ(ACE_CString("all"), forNt64.getName());
    const Texts nt64Env = {"ANK_MACHINE_TYPE=w2k3_x64-vc7-psdk", "VERSION_NUM=4.0", "KELO_HOME=${ANK_TOP}/kelo",
                           "PATH=${ANK_TOP}/kelo/4.0/w2k3_x64-vc7-psdk/lib",
                           "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/w2k3_x64-vc7-psdk/lib:${ANK_TOP}/kelo/4.0/"
                           "w2k3_x64-vc7-psdk/lib64"};
    EXPECT_EQ(nt64Env, forNt64.getEnv());
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/4.0/w2k3_x64-vc7-psdk/etc/ork"), forNt64.getStartCmd());
    EXPECT_EQ(nt64Env, section.getOsType("Linux64", "A").getEnv());

    section.parse(text, "A", true);
    const XmlOsType forLinux = section.getOsType("Linux64", "A");
    EXPECT_EQ(ACE_CString("all"), forLinux.getName());
    EXPECT_EQ((Texts{"VERSION_NUM=4.0", "KELO_HOME=${ANK_TOP}/kelo", "LD_LIBRARY_PATH=${ANK_TOP}/kelo/lib"}),
              forLinux.getEnv());
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/bin/ork"), forLinux.getStartCmd());
    EXPECT_EQ(ACE_CString("${ANK_SHARED_TOP}/kelo/work"), forLinux.getWorkDir());
}

TEST_F(OrkSectionTest, TheVersionKeepsItsValueWhenTheAttributeIsMissing) {
    XmlOrkSection section = parsed(profile("<ORK/>"));
    section.parse(profile("<ORK/>", ""), "A", true);
    EXPECT_EQ(ACE_CString("4.0"), section.getVersion());
}

TEST_F(OrkSectionTest, AMissingKeloElementOrEntryNameIsRefused) {
    expectRaised(lum::PROFILE_SECTION_MISSING, {"KELO", "A"},
                 [&] { parsed("<Profile><ORK><osType name=\"NTX86\"/></ORK></Profile>"); });
    expectRaised(lum::PROFILE_SECTION_MISSING, {"name"},
                 [&] { parsed(profile("<ORK><osType name=\"NTX86\"/><osType startCmd=\"/x\"/></ORK>")); });
}

}  // namespace
