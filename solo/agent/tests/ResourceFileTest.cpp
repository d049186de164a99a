#include "solo/agent/support/RudResourceConf.h"
#include "solo/agent/processes/ServiceInfo.h"
#include "testing/TempDir.h"
#include "base/VorUtil.h"

#include "base/KeloI18n.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

using testing_util::TempDir;
using testing_util::writeFile;

class ResourceFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override { conf()->reset(); }

    RudResourceConf* conf() { return RudResourceConf::instance(); }
    int32_t read(const std::string& content) {
        writeFile(path, content);
        return conf()->init(path.c_str());
    }
    // Gives the file a new modification time (a full second later).
    void touchLater() {
        struct stat st;
        ASSERT_EQ(0, stat(path.c_str(), &st));
        timeval times[2] = {{st.st_atime, 0}, {st.st_mtime + 1, 0}};
        ASSERT_EQ(0, utimes(path.c_str(), times));
    }

    TempDir dir;
    std::string path = dir.file("rud_resource.conf");
    const std::string self = vor::getHostName().c_str();
};

TEST_F(ResourceFileTest, ReadsHostAndServiceLines) {
    ASSERT_EQ(0, read("AGENT:7870:localhost:2:8:Linux64:1.5\n"
                      "LUM_ADMIN:7871:localhost:\"/opt/k/bin/lum -a\"\n"
                      "LUM_SDK::::7872:localhost\n"
                      "BAX_DEPLOY : 7873 : hostb : ${ANK_TOP}/bin/bax\n"
                      "WEBGUI:7874:hostc\n"));
    const RudResourceConf::HostTable& hosts = conf()->getHostTable();
    ASSERT_EQ(1u, hosts.size());
    const RudHostInfo& host = hosts.begin()->second;
    EXPECT_EQ(self, host.getHost().c_str()) << "localhost is replaced by this host's name";
    EXPECT_STREQ("AGENT", host.getType().c_str());
    EXPECT_EQ(7870, host.getPort());
    EXPECT_EQ(2, host.getOrkSlot());
    EXPECT_EQ(8, host.getTepSlot());
    EXPECT_STREQ("Linux64", host.getOsType().c_str());
    EXPECT_FLOAT_EQ(1.5f, host.getCpuRatio());

    RudHostInfo service;
    ASSERT_EQ(0, conf()->getServiceByName("LUM_ADMIN", service));
    EXPECT_STREQ("/opt/k/bin/lum -a", service.getCmd().c_str()) << "quoted command without its quotes";
    ASSERT_EQ(0, conf()->getServiceByName("LUM_SDK", service));
    EXPECT_EQ(7872, service.getPort()) << "a run of ':' is one separator";
    ASSERT_EQ(0, conf()->getServiceByName("BAX", service)) << "BAX_DEPLOY has the type BAX";
    EXPECT_STREQ("hostb", service.getHost().c_str());
    EXPECT_STREQ("${ANK_TOP}/bin/bax", service.getCmd().c_str());
    EXPECT_EQ(-1, conf()->getServiceByName("NONE", service));
    EXPECT_TRUE(conf()->IsSoloGUIConfExist("WEBGUI"));
    EXPECT_FALSE(conf()->IsSoloGUIConfExist("OTHER"));
}

TEST_F(ResourceFileTest, SkipsCommentsBlankLinesAndLinesWithoutColon) {
    ASSERT_EQ(0, read("# a comment\n"
                      "\n"
                      "   \n"
                      "no colon here\n"
                      "AGENT:1:hosta:1:1:L:1 # trailing comment hides a valid line\n"
                      "BAX:2:h:\"x#y\"\n"
                      "AGENT:3:hostb:1:1:L:1\n"));
    ASSERT_EQ(1u, conf()->getHostTable().size());
    EXPECT_EQ(3, conf()->getPortByHostName("hostb"));
    EXPECT_EQ(-1, conf()->getPortByHostName("hosta"));
    RudHostInfo service;
    EXPECT_EQ(-1, conf()->getServiceByName("BAX", service)) << "a '#' anywhere skips the line";
}

TEST_F(ResourceFileTest, QuotedCommandKeepsColonsAndDropsWhatFollowsTheQuote) {
    ASSERT_EQ(0, read("WEBGUI:5:h:\"C:\\gui\\start.bat\" more:text\n"));
    RudHostInfo service;
    ASSERT_EQ(0, conf()->getServiceByName("WEBGUI", service));
    EXPECT_STREQ("C:\\gui\\start.bat", service.getCmd().c_str());
}

struct RejectedLine {
    const char* line;
    const char* fragment;  // of the catalogue text in the error text
};

void PrintTo(const RejectedLine& c, std::ostream* out) { *out << c.line; }

class RejectedLineTest : public ResourceFileTest, public ::testing::WithParamInterface<RejectedLine> {};

TEST_P(RejectedLineTest, EndsTheReadKeepingEarlierLines) {
    const RejectedLine& c = GetParam();
    ASSERT_EQ(RudResourceConf::REJECTED, read(std::string("AGENT:1:first:1:1:L:1\n") + c.line + "\n" +
                                              "AGENT:2:after:1:1:L:1\n"));
    EXPECT_EQ(1, conf()->getPortByHostName("first"));
    EXPECT_EQ(-1, conf()->getPortByHostName("after"));
    std::string errors = conf()->getErrorText().c_str();
    EXPECT_NE(std::string::npos, errors.find(c.fragment)) << errors;
    EXPECT_NE(std::string::npos, errors.find("Resource file line 2: ")) << "the line is named by its number";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedLineTest,
    ::testing::Values(RejectedLine{"LUM:7:h:cmd", "unknown type word: LUM:7:h:cmd"},
                      RejectedLine{"AGENT:0:h:1:1:L:1", "no valid port"},
                      RejectedLine{"BAX:port:h", "no valid port"},
                      RejectedLine{"AGENT:5: :1:1:L:1", "no host name"},
                      RejectedLine{"AGENT:70000:h:1:1:L:1", "no valid port"},
                      RejectedLine{"AGENT:-5:h:1:1:L:1", "no valid port"},
                      RejectedLine{"AGENT:5:h::2:L:1", "instance manager count of host h is not an integer"},
                      RejectedLine{"AGENT:5:h:x:2:L:1", "session manager count of host h"},
                      RejectedLine{"AGENT:5:h:-1:2:L:1", "session manager count of host h must not be negative"},
                      RejectedLine{"AGENT:5:h:1:-2:L:1", "instance manager count of host h must not be negative"},
                      RejectedLine{"AGENT:5:h:1:2: :1", "no host type"},
                      RejectedLine{"AGENT:5:h:1:2:L:0", "no valid CPU factor"},
                      RejectedLine{"AGENT:5:h:1:2:L:1e-50", "no valid CPU factor"},
                      // A field the line does not have is missing, whatever its rule.
                      RejectedLine{"AGENT:5:h", "missing field 4 (session manager count): AGENT:5:h"},
                      RejectedLine{"AGENT:5:h:1", "missing field 5 (instance manager count)"},
                      RejectedLine{"AGENT:5:h:1:2", "missing field 6 (host type)"},
                      RejectedLine{"AGENT:5:h:1:2:L", "missing field 7 (CPU factor)"},
                      RejectedLine{"BAX:", "missing field 2 (port)"},
                      RejectedLine{"WEBGUI:5", "missing field 3 (host)"}));

TEST_F(ResourceFileTest, AcceptsZeroSlotsAndKeepsOtherCaseOfLocalhost) {
    ASSERT_EQ(0, read("AGENT:9:LOCALHOST:0:0:L:0.5\n"));
    ASSERT_EQ(1u, conf()->getHostTable().count("LOCALHOST"));
}

TEST_F(ResourceFileTest, FirstLineWins) {
    ASSERT_EQ(0, read("AGENT:1:h:1:1:L:1\nAGENT:2:h:1:1:L:1\nWEBGUI:3:a:one\nWEBGUI:4:b:two\n"));
    EXPECT_EQ(1, conf()->getPortByHostName("h"));
    RudHostInfo service;
    ASSERT_EQ(0, conf()->getServiceByName("WEBGUI", service));
    EXPECT_STREQ("one", service.getCmd().c_str());
}

TEST_F(ResourceFileTest, LookupIgnoresCaseOfUndottedNamesAndResolvesDottedOnes) {
    ASSERT_EQ(0, read("AGENT:11:hostx:1:1:L:1\nAGENT:12:127.0.0.1:1:1:L:1\n"));
    EXPECT_EQ(11, conf()->getPortByHostName("HOSTX"));
    EXPECT_EQ(12, conf()->getPortByHostName("127.000.000.001")) << "compared by address";
    EXPECT_EQ(-1, conf()->getPortByHostName("hosty"));
}

TEST_F(ResourceFileTest, EmptyFileGivesEmptyTables) {
    ASSERT_EQ(0, read("# only a comment\n"));
    EXPECT_TRUE(conf()->getHostTable().empty());
    EXPECT_EQ(-1, conf()->getPortByHostName(self.c_str()));
}

TEST_F(ResourceFileTest, MissingFileIsNotOpened) {
    EXPECT_EQ(RudResourceConf::NOT_OPENED, conf()->init(dir.file("none.conf").c_str()));
}

TEST_F(ResourceFileTest, UnchangedFileIsReadOnceAndAChangedOneAgain) {
    ASSERT_EQ(0, read("AGENT:1:h:1:1:L:1\n"));
    // Same content written back with the old time: not read again.
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    writeFile(path, "AGENT:2:h:1:1:L:1\n");
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    ASSERT_EQ(0, conf()->init(path.c_str()));
    EXPECT_EQ(1, conf()->getPortByHostName("h"));

    touchLater();
    ASSERT_EQ(0, conf()->init(path.c_str()));
    EXPECT_EQ(2, conf()->getPortByHostName("h"));
}

// A rejected file is not kept as read: the next call reads it again, even
// when its time stamp did not change.
TEST_F(ResourceFileTest, RejectedFileIsReadAgainOnTheNextCall) {
    ASSERT_EQ(RudResourceConf::REJECTED, read("AGENT:1:h:1:1:L:1\nLUM:2:h\n"));
    EXPECT_EQ(RudResourceConf::REJECTED, conf()->init(path.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    writeFile(path, "AGENT:1:h:1:1:L:1\n");
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    EXPECT_EQ(0, conf()->init(path.c_str()));
}

TEST_F(ResourceFileTest, ServiceRecordsLoadFromTheTables) {
    ASSERT_EQ(0, read("LUM_ADMIN:21:ha:lumcmd\nLUM_SDK:22:ha\nWEBGUI:23:hg:startgui\n"));
    LumInfo lum;
    ASSERT_EQ(0, lum.load());
    EXPECT_STREQ("21", lum.adminPort.c_str());
    EXPECT_STREQ("22", lum.clientPort.c_str());
    EXPECT_STREQ("ha", lum.hostName.c_str());
    EXPECT_STREQ("lumcmd", lum.commandLine.c_str());
    BaxInfo bax;
    bax.port = "unchanged";
    EXPECT_EQ(2, bax.load());
    EXPECT_STREQ("unchanged", bax.port.c_str());
    GUIInfo gui;
    ASSERT_EQ(0, gui.load());
    EXPECT_STREQ("startgui.sh", gui.commandLine.c_str()) << "scripts are .sh files";

    ASSERT_EQ(0, read("WEBGUI:23:hg:start.SH\nLUM_ADMIN:21:ha:lumcmd\n"));
    ASSERT_EQ(0, gui.load());
    EXPECT_STREQ("start.SH", gui.commandLine.c_str());
    EXPECT_EQ(2, lum.load()) << "the director needs LUM_SDK too";
}

}  // namespace
