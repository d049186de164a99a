#include "profile/tests/ProfileDocuments.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

typedef std::vector<ACE_CString> Texts;

std::string withTep(const std::string& tep, const char* version = "4.0") {
    return profileXml(std::string("<KELO version=\"") + version + "\">" + tep + "</KELO>" + ONE_SERVICE);
}

std::string osType(const std::string& name, const std::string& content = "", const std::string& attributes = "") {
    return "<TEP><osTypes><osType name=\"" + name + "\" " + attributes + ">" + content + "</osType></osTypes></TEP>";
}

class TepTest : public ProfileTest {
protected:
    Texts environment(const char* hostType) {
        Texts texts{"replaced"};
        EXPECT_TRUE(profile->getTepEnvironment(hostType, texts));
        return texts;
    }
    ACE_CString startCmd(const char* hostType) {
        ACE_CString text("replaced");
        EXPECT_TRUE(profile->getTepStartCmd(hostType, text));
        return text;
    }
    ACE_CString workDir(const char* hostType) {
        ACE_CString text;
        EXPECT_TRUE(profile->getTepWorkDir(hostType, text));
        return text;
    }
    ACE_CString runAs(const char* hostType) {
        ACE_CString text("replaced");
        EXPECT_TRUE(profile->getTepRunAs(hostType, text));
        return text;
    }
};

TEST_F(TepTest, ANamedWindowsHostGetsExactlyTheDefaultEnvironmentAndStartCommand) {
    load(withTep(osType("NTX86")));
    EXPECT_EQ((Texts{"ANK_MACHINE_TYPE=win32-vc7", "KELO_HOME=${ANK_TOP}/kelo",
                     "PATH=${ANK_TOP}/kelo/4.0/win32-vc7/lib",
                     "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/win32-vc7/lib:${ANK_TOP}/kelo/4.0/win32-vc7/lib64"}),
              environment("NTX86"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/4.0/win32-vc7/etc/tep"), startCmd("NTX86"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/work"), workDir("NTX86"));
    EXPECT_EQ(ACE_CString(""), runAs("NTX86"));
}

TEST_F(TepTest, ASolarisHostGetsItsPreloadBeforeTheHome) {
    load(withTep(osType("SOL64")));
    EXPECT_EQ((Texts{"LD_PRELOAD=/usr/lib/libCstd.so.1", "KELO_HOME=${ANK_TOP}/kelo",
                     "PATH=${ANK_TOP}/kelo/4.0/${ANK_MACHINE_TYPE}/lib",
                     "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/${ANK_MACHINE_TYPE}/lib:${ANK_TOP}/kelo/4.0/"
                     "${ANK_MACHINE_TYPE}/lib64"}),
              environment("SOL64"));
}

TEST_F(TepTest, TheSingleHostLinuxHostGetsTheStackFolderLayoutWithALibraryPath) {
    load(withTep(osType(OrkTepExecution::LINUX_HOST_TYPE)));
    EXPECT_EQ((Texts{"KELO_HOME=${ANK_TOP}/kelo", "LD_LIBRARY_PATH=${ANK_TOP}/kelo/lib"}), environment("Linux64"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/bin/tep"), startCmd("Linux64"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/work"), workDir("Linux64"));
}

TEST_F(TepTest, TheProfilesOwnSettingsComeFirstAndTheDefaultsFillTheGaps) {
    load(withTep(osType("NTX64",
                        "<env name=\"ANK_MACHINE_TYPE\">custom</env><group><env name=\"V\">v${VERSION_NUM}"
                        "${LATER}</env></group><env name=\"LATER\">l</env><env name=\"V\">again</env>",
                        "startCmd=\"${V}/tep -x\" workDir=\"\" runAs=\"svc\"")));
    EXPECT_EQ((Texts{"ANK_MACHINE_TYPE=custom", "V=v4.0${LATER}", "LATER=l", "V=again", "KELO_HOME=${ANK_TOP}/kelo",
                     "PATH=${ANK_TOP}/kelo/4.0/custom/lib",
                     "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/custom/lib:${ANK_TOP}/kelo/4.0/custom/lib64"}),
              environment("NTX64"));
    EXPECT_EQ(ACE_CString("again/tep -x"), startCmd("NTX64"));
    EXPECT_EQ(ACE_CString(""), workDir("NTX64"));
    EXPECT_EQ(ACE_CString("svc"), runAs("NTX64"));
}

TEST_F(TepTest, AValueThatNamesItsOwnVariableIsExpandedOnceAndNeverLoops) {
    load(withTep(osType("all", "<env name=\"PATH\">/opt/a:${PATH}</env><env name=\"PATH\">/opt/b:${PATH}</env>"
                               "<env name=\"X\">${X}${X}</env>",
                        "startCmd=\"${PATH}/tep ${X}\"")));
    EXPECT_EQ((Texts{"PATH=/opt/a:${PATH}", "PATH=/opt/b:/opt/a:${PATH}", "X=${X}${X}",
                     "KELO_HOME=${ANK_TOP}/kelo",
                     "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/${ANK_MACHINE_TYPE}/lib:${ANK_TOP}/kelo/4.0/"
                     "${ANK_MACHINE_TYPE}/lib64"}),
              environment("NTX86"));
    EXPECT_EQ(ACE_CString("/opt/b:/opt/a:${PATH}/tep ${X}${X}"), startCmd("NTX86"));
}

TEST_F(TepTest, AnAllEntryFromTheProfileServesEveryOtherHostTypeUnchanged) {
    load(withTep(osType("all", "", "startCmd=\"/opt/tep\"")));
    EXPECT_EQ((Texts{"KELO_HOME=${ANK_TOP}/kelo", "PATH=${ANK_TOP}/kelo/4.0/${ANK_MACHINE_TYPE}/lib",
                     "LD_LIBRARY_PATH=${ANK_TOP}/kelo/4.0/${ANK_MACHINE_TYPE}/lib:${ANK_TOP}/kelo/4.0/"
                     "${ANK_MACHINE_TYPE}/lib64"}),
              environment("NTX64"));
    EXPECT_EQ(environment("NTX64"), environment("SOL64"));
    EXPECT_EQ(ACE_CString("/opt/tep"), startCmd("Linux64"));
}

TEST_F(TepTest, GeneratedSettingsFollowTheLastHostTypeAskedFor) {
    load(withTep("<TEP/>"));
    Texts windows = environment("NTX86");
    ASSERT_EQ(5u, windows.size());
    EXPECT_EQ(ACE_CString("ANK_MACHINE_TYPE=win32-vc7"), windows[0]);
    EXPECT_EQ(ACE_CString("VERSION_NUM=4.0"), windows[1]);
    Texts solaris = environment("SOL64");
    EXPECT_EQ(ACE_CString("VERSION_NUM=4.0"), solaris.front());
    EXPECT_EQ(ACE_CString("LD_PRELOAD=/usr/lib/libCstd.so.1"), solaris.back());
    EXPECT_EQ((Texts{"VERSION_NUM=4.0", "KELO_HOME=${ANK_TOP}/kelo", "LD_LIBRARY_PATH=${ANK_TOP}/kelo/lib"}),
              environment("Linux64"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/bin/tep"), startCmd("Linux64"));
    EXPECT_EQ(ACE_CString("${ANK_TOP}/kelo/4.0/win32-vc7/etc/tep"), startCmd("NTX86"));
}

TEST_F(TepTest, ConcurrentLookupsEachGetWholeSettingsForTheirHostType) {
    load(withTep("<TEP/>"));
    std::atomic<int> wrong{0};
    auto ask = [&](const char* hostType, const char* first) {
        for (int i = 0; i < 1000; ++i) {
            Texts texts;
            ACE_CString command;
            profile->getTepEnvironment(hostType, texts);
            profile->getTepStartCmd(hostType, command);
            if (texts.empty() || texts.front() != first) ++wrong;
        }
    };
    std::thread windows(ask, "NTX86", "ANK_MACHINE_TYPE=win32-vc7");
    std::thread solaris(ask, "SOL64", "VERSION_NUM=4.0");
    std::thread linuxHost(ask, "Linux64", "VERSION_NUM=4.0");
    windows.join();
    solaris.join();
    linuxHost.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(TepTest, TheTepElementSetsTimeoutsAndBlockingFlags) {
    struct Case {
        const char* attributes;
        uint32_t timeout;
        bool blockOnTimeout;
        bool blockOnMismatch;
    };
    const Case cases[] = {
        {"", 120, true, true},
        {"startUpTimeout=\"0\"", 120, true, true},
        {"startUpTimeout=\"45\" blockHostOnTimeout=\"TRUE\" blockHostOnVersionMismatch=\"false\"", 45, true, false},
        {"blockHostOnTimeout=\"false\"", 120, false, true},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        ASSERT_EQ(0, loadInto(*fresh, withTep(std::string("<TEP ") + c.attributes + "/>")).result) << c.attributes;
        EXPECT_EQ(c.timeout, fresh->getTepStartUpTimeout()) << c.attributes;
        EXPECT_EQ(c.blockOnTimeout, fresh->isBlockHostOnTimeout()) << c.attributes;
        EXPECT_EQ(c.blockOnMismatch, fresh->isBlockHostOnVersionMismatch()) << c.attributes;
    }
}

TEST_F(TepTest, BelowVersionFourTheTepSectionNeedsItsOsTypes) {
    EXPECT_EQ(code(0x89007d5d), loadInto(*profile, withTep("<TEP/>", "3.1")).result);
    Ref<ApplicationProfile> withOsTypes(new ApplicationProfile());
    EXPECT_EQ(0, loadInto(*withOsTypes, withTep(osType("NTX86"), "3.1")).result);
}

TEST_F(TepTest, ALaterOsTypeOfTheSameNameReplacesTheEarlierOne) {
    load(withTep("<TEP><osTypes><osType name=\"NTX86\" runAs=\"a\"/></osTypes>"
                 "<osTypes><osType name=\"NTX86\" runAs=\"b\"/></osTypes></TEP>"));
    EXPECT_EQ(ACE_CString("b"), runAs("NTX86"));
}

}  // namespace
