// The configuration reader over a temporary folder: qrt.conf, ank.conf,
// qrt.sudoers, the two registry roots and the environment, each case in a
// child process (the main table is filled once per process).
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/hosts/addrfilter.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "platform/winreg/winreg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using testing_util::TempDir;
using testing_util::writeFile;

struct RegValue {
    HKEY root;
    const char* key;
    const char* name;
    const char* value;
};

struct Expect {
    const char* name;
    const char* value;  // null: unset
};

// The folder of one case: the two files, the registry roots and an
// environment holding no setting of the reader but the case's own.
class ConfFolder {
public:
    ConfFolder(const std::string& qrtConf, const std::string& ankConf) {
        std::vector<std::string> names;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("QRT_", 0) == 0 || entry.rfind("ANK_", 0) == 0 || entry.rfind("SEC_", 0) == 0)
                names.push_back(entry.substr(0, entry.find('=')));
        }
        for (const auto& n : names) unsetenv(n.c_str());
        writeFile(dir_.file("qrt.conf"), qrtConf);
        writeFile(dir_.file("ank.conf"), ankConf);
        setenv("QRT_ENVDIR", dir_.path().c_str(), 1);
        setenv("ANK_ENVDIR", dir_.path().c_str(), 1);
        setenv("KELO_SYSCONF", dir_.file("sys").c_str(), 1);
        setenv("HOME", dir_.file("home").c_str(), 1);
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

void putRegistry(const RegValue& v) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(v.root, v.key, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, v.name, REG_SZ, reinterpret_cast<const uint8_t*>(v.value),
                            static_cast<uint32_t>(std::strlen(v.value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

const char* mainValue(const char* name) {
    for (struct config_param* p = qrtParams; p->paramName; ++p)
        if (std::strcmp(p->paramName, name) == 0) return p->paramValue;
    ADD_FAILURE() << name << " is not in the main table";
    return nullptr;
}

void expectValues(const std::vector<Expect>& expected, const std::string& label) {
    for (const auto& e : expected) {
        const char* got = mainValue(e.name);
        if (!e.value) EXPECT_EQ(got, nullptr) << label << ": " << e.name << " = " << (got ? got : "");
        else EXPECT_STREQ(got, e.value) << label << ": " << e.name;
    }
}

const std::string kBase = "QRT_CONFDIR=/c\nQRT_SERVERDIR=/s\n";
const char* const kAnkKey = "SOFTWARE\\Corvane\\Ank";
const char* const kQrtKey = "SOFTWARE\\Corvane\\Qrt";

struct ReaderCase {
    const char* label;
    std::string qrtConf;
    std::string ankConf;
    std::vector<std::pair<const char*, const char*>> env;
    std::vector<RegValue> registry;
    bool daemon;
    int result;
    int error;  // qserrno when result is -1
    std::vector<Expect> values;
    // A read that failed leaves its values: a second call finds them (3).
    // A failure after the read (the base folders) leaves the process set up.
    bool secondFails = false;
};

TEST(ConfReader, FilesRegistryAndEnvironmentInTheirOrder) {
    const std::string longLine = "QRT_AUTH=" + std::string(4090, 'x') + "\n";
    const std::vector<ReaderCase> cases = {
        {"QRT_ENABLE_ANK=n skips ank.conf, the Qrt key is still read",
         kBase + "QRT_ENABLE_ANK=n\n", "ANK_RSH=fromank\n", {}, {{HKEY_LOCAL_MACHINE, kQrtKey, "QRT_LOGDIR", "/reg/log"}},
         false, 0, 0, {{"ANK_RSH", nullptr}, {"QRT_LOGDIR", "/reg/log"}, {"ANK_LOGDIR", "/reg/log"}}},
        {"ANK_ keys of qrt.conf dropped, Ank-only ones kept; QRT_ keys of ank.conf ignored",
         kBase + "ANK_MOX_PORT=7000\nANK_PREDEFINED_RESOURCES=q\nQRT_RSH=q\n", "QRT_RSH=a\nQRT_MOX_PORT=8000\n", {}, {},
         false, 0, 0,
         {{"ANK_MOX_PORT", nullptr}, {"QRT_MOX_PORT", nullptr}, {"ANK_PREDEFINED_RESOURCES", "q"}, {"QRT_RSH", "q"}}},
        {"ank.conf over qrt.conf, registry over both, environment over all",
         kBase + "ANK_PREDEFINED_RESOURCES=q\nQRT_TMPDIR=/q/tmp\n",
         "ANK_PREDEFINED_RESOURCES=a\nANK_SERVERDIR=/a/srv\nANK_TMPDIR=/a/tmp\nANK_LOGDIR=/a/log\n",
         {{"ANK_TMPDIR", "/env/tmp"}},
         {{HKEY_LOCAL_MACHINE, kAnkKey, "ANK_SERVERDIR", "/reg/srv"}, {HKEY_LOCAL_MACHINE, kAnkKey, "ANK_TMPDIR", "/reg/tmp"}},
         false, 0, 0,
         {{"ANK_PREDEFINED_RESOURCES", "a"}, {"ANK_SERVERDIR", "/reg/srv"}, {"ANK_TMPDIR", "/env/tmp"},
          {"QRT_TMPDIR", "/q/tmp"}, {"ANK_LOGDIR", "/a/log"}}},
        {"the user's Ank key comes before the machine's", kBase, "", {},
         {{HKEY_CURRENT_USER, kAnkKey, "ANK_LOGDIR", "/user/log"}, {HKEY_LOCAL_MACHINE, kAnkKey, "ANK_TMPDIR", "/m/tmp"}},
         false, 0, 0, {{"ANK_LOGDIR", "/user/log"}, {"ANK_TMPDIR", nullptr}}},
        {"the cluster id picks its sub-key", kBase, "ANK_CLUSTER_ID=c1\n", {},
         {{HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Ank\\c1", "ANK_LOGDIR", "/c1/log"},
          {HKEY_LOCAL_MACHINE, kAnkKey, "ANK_TMPDIR", "/no/tmp"}},
         false, 0, 0, {{"ANK_LOGDIR", "/c1/log"}, {"ANK_TMPDIR", nullptr}, {"QRT_CLUSTER_ID", "c1"}}},
        {"Qrt mode leaves ANK_ names of the environment alone", kBase + "QRT_ENABLE_ANK=n\nQRT_MOX_PORT=6000\n", "",
         {{"ANK_MOX_PORT", "9"}, {"ANK_RSH", "envrsh"}, {"QRT_USER_DOMAIN", "CORP"}}, {}, false, 0, 0,
         {{"ANK_MOX_PORT", "6000"}, {"ANK_RSH", nullptr}, {"QRT_USER_DOMAIN", "CORP"}}},
        {"ANK_LOGDIR_USE_WIN_REG=N keeps the registry off ANK_LOGDIR only", kBase,
         "ANK_LOGDIR_USE_WIN_REG=N\nANK_LOGDIR=/a/log\n", {},
         {{HKEY_LOCAL_MACHINE, kAnkKey, "ANK_LOGDIR", "/reg/log"}, {HKEY_LOCAL_MACHINE, kAnkKey, "ANK_TMPDIR", "/reg/tmp"}},
         false, 0, 0, {{"ANK_LOGDIR", "/a/log"}, {"ANK_TMPDIR", "/reg/tmp"}}},
        {"bad lines of qrt.conf: 68 after the good lines are stored",
         kBase + "QRT_AUTH=\nQRT_RSH= v\nQRT_DB_HOST=a b\nQRT_EVENT_PROGRAM = v\nQRT_MLS_LOG=\"a  b\"\n", "", {}, {},
         false, -1, 68,
         {{"QRT_AUTH", ""}, {"QRT_RSH", nullptr}, {"QRT_DB_HOST", nullptr}, {"QRT_EVENT_PROGRAM", nullptr},
          {"QRT_MLS_LOG", "a b"}}, true},
        {"a bad line of ank.conf gives 115", kBase, "ANK_RSH=a b\nANK_TMPDIR=/t\n", {}, {}, false, -1, 115,
         {{"ANK_TMPDIR", "/t"}}, true},
        {"a 4095-character line of qrt.conf gives 25", kBase + longLine, "", {}, {}, false, -1, 25,
         {{"QRT_AUTH", nullptr}}, true},
        {"a 4095-character line of ank.conf gives 114", kBase, "ANK_RSH=" + std::string(4090, 'y') + "\n", {}, {}, false,
         -1, 114, {}, true},
        {"no qrt.conf folder value: 25", "QRT_SERVERDIR=/s\n", "", {}, {}, false, -1, 25, {}},
        {"missing ank.conf folders of a daemon: 114", kBase, "ANK_CONFDIR=/ac\n", {}, {}, true, -1, 114, {}},
        {"ANK_CLUSTER_ID without a Qrt key: 114", "QRT_SERVERDIR=/s\n", "ANK_CLUSTER_ID=c1\n", {}, {}, false, -1, 114,
         {}},
        {"ANK_CLUSTER_ID with a Qrt key: 25", "QRT_SERVERDIR=/s\n", "ANK_CLUSTER_ID=c1\n", {},
         {{HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Qrt\\c1", "QRT_USE_JUX", "y"}}, false, -1, 25, {}},
        {"daemon with its folders", kBase, "ANK_CONFDIR=/ac\nANK_SERVERDIR=/as\n", {}, {}, true, 0, 0,
         {{"ANK_CONFDIR", "/ac"}}},
        {"server hosts lose their quotes; the two defaults", kBase + "QRT_SERVER_HOSTS=\"h1 h2\"\n", "", {}, {}, false, 0,
         0, {{"QRT_SERVER_HOSTS", "h1 h2"}, {"QRT_KRB_SERVICE", "qrtd"}, {"QRT_KRB_SRVTAB_FILE", "/etc/krb-srvtab"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ankbase_test::runInChild([&] {
            ConfFolder folder(c.qrtConf, c.ankConf);
            for (const auto& e : c.env) setenv(e.first, e.second, 1);
            for (const auto& r : c.registry) putRegistry(r);
            if (c.daemon) setAnkDaemon_();
            qserrno = 0;
            EXPECT_EQ(initenv_(nullptr, nullptr), c.result) << c.label;
            if (c.result < 0) {
                EXPECT_EQ(qserrno, c.error) << c.label;
                qserrno = 0;
                EXPECT_EQ(initenv_(nullptr, nullptr), c.secondFails ? -1 : 0) << c.label;
                if (c.secondFails) { EXPECT_EQ(qserrno, 3) << c.label; }
            }
            expectValues(c.values, c.label);
        });
    }
}

TEST(ConfReader, CallerTableTakesAnkOnlyKeysAndIsFilledAtEveryCall) {
    ankbase_test::runInChild([] {
        ConfFolder folder(kBase + "ANK_WORKDIR=/w\nANK_MOX_PORT=7000\n", "QRT_MOX_PORT=8000\n");
        struct config_param mine[] = {
            {"ANK_WORKDIR", nullptr}, {"ANK_MOX_PORT", nullptr}, {"QRT_MOX_PORT", nullptr}, {nullptr, nullptr}};
        ASSERT_EQ(initenv_(mine, nullptr), 0);
        EXPECT_STREQ(mine[0].paramValue, "/w");
        EXPECT_EQ(mine[1].paramValue, nullptr);
        EXPECT_EQ(mine[2].paramValue, nullptr);
        struct config_param again[] = {{"QRT_RSH", nullptr}, {nullptr, nullptr}};
        setenv("QRT_RSH", "later", 1);
        EXPECT_EQ(initenv_(again, nullptr), 0);
        EXPECT_STREQ(again[0].paramValue, "later");
        EXPECT_EQ(mainValue("QRT_RSH"), nullptr) << "the main table is read once";
    });
}

TEST(ConfReader, TwinSettingsFollowTheMode) {
    struct SyncCase {
        const char* label;
        std::string qrtConf;
        std::string ankConf;
        std::vector<Expect> values;
    };
    const std::vector<SyncCase> cases = {
        {"Ank mode: ANK_ wins, QRT_ fills an unset ANK_ folder",
         kBase + "QRT_MOX_PORT=6000\nQRT_API_CONNTIMEOUT=5\nQRT_LOGDIR=/q/log\nQRT_HOST_NET_FILTER=10.0.0.0/8\n",
         "ANK_MOX_PORT=7000\nANK_PREFERRED_IP_MASK=192.168.0.0/16\n",
         {{"QRT_MOX_PORT", "7000"}, {"ANK_MOX_CONNTIMEOUT", "5"}, {"ANK_LOGDIR", "/q/log"},
          {"QRT_HOST_NET_FILTER", "192.168.0.0/16"}}},
        {"Qrt mode: QRT_ wins",
         kBase + "QRT_ENABLE_ANK=n\nQRT_MOX_PORT=6000\nQRT_LOGDIR_USE_WIN_REG=N\nQRT_HOST_NET_FILTER=10.0.0.0/8\n", "",
         {{"ANK_MOX_PORT", "6000"}, {"ANK_QRT_CONFDIR", "/c"}, {"ANK_LOGDIR_USE_WIN_REG", "N"},
          {"ANK_PREFERRED_IP_MASK", "10.0.0.0/8"}, {"ANK_SERVERDIR", "/s"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ankbase_test::runInChild([&] {
            ConfFolder folder(c.qrtConf, c.ankConf);
            ASSERT_EQ(initenv_(nullptr, nullptr), 0);
            expectValues(c.values, c.label);
        });
    }
    // ANK_STARTUP_USERS gathers both lists in Ank mode.
    const std::vector<std::vector<const char*>> startup = {
        {"a1", "q1", "a1 q1"}, {nullptr, "q1", "q1"}, {"a1", nullptr, "a1"}};
    for (const auto& row : startup) {
        ankbase_test::runInChild([&] {
            putParam_("ANK_STARTUP_USERS", row[0], qrtSudoersParams);
            if (!row[0]) std::free(qrtSudoersParams[8].paramValue), qrtSudoersParams[8].paramValue = nullptr;
            if (row[1]) putParam_("QRT_STARTUP_USERS", row[1], qrtSudoersParams);
            EXPECT_EQ(syncAnkParams_(), 0);
            EXPECT_STREQ(qrtSudoersParams[8].paramValue, row[2]);
        });
    }
}

TEST(ConfReader, LineSplitting) {
    struct LineCase {
        const char* line;
        int result;
        const char* key;
        const char* value;
        int error;
    };
    const LineCase cases[] = {
        {"K=v", 0, "K", "v", 0},
        {"  K=v  ", 0, "K", "v", 0},
        {"K=", 0, "K", "", 0},
        {"K=\"a   b \"", 0, "K", "a b", 0},
        {"K= v", -1, nullptr, nullptr, 68},
        {"K=a b", -1, nullptr, nullptr, 68},
        {"K = v", -1, nullptr, nullptr, 68},
        {"K=\"open", -1, nullptr, nullptr, 68},
        {"novalue", -1, nullptr, nullptr, 68},
    };
    for (const auto& c : cases) {
        char* key = nullptr;
        char* value = nullptr;
        qserrno = 0;
        ASSERT_EQ(parseConfLine_(c.line, &key, &value), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_STREQ(key, c.key) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        } else {
            EXPECT_EQ(qserrno, c.error) << c.line;
        }
    }
    char* key = nullptr;
    char* value = nullptr;
    EXPECT_EQ(parseConfLine_(("K=" + std::string(4092, 'v')).c_str(), &key, &value), 0);
    EXPECT_EQ(parseConfLine_(("K=" + std::string(4093, 'v')).c_str(), &key, &value), -1);
    EXPECT_EQ(qserrno, 25);
}

TEST(ConfReader, SudoersFileMustBeRootsAlone) {
    const bool root = geteuid() == 0;
    struct SudoersCase {
        const char* label;
        uid_t owner;
        mode_t mode;
        bool read;
    };
    const SudoersCase cases[] = {
        {"owned by another account", 65534, 0600, false},
        {"readable by its group", 0, 0640, false},
        {"root's alone", 0, 0600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without root only the first row can be made: the file is then the
        // test account's own.
        if (!root && c.owner == 0) continue;
        ankbase_test::runInChild([&] {
            ConfFolder folder(kBase, "");
            const std::string secure = folder.dir().file("secure");
            ASSERT_EQ(mkdir(secure.c_str(), 0700), 0);
            const std::string path = secure + "/qrt.sudoers";
            writeFile(path, "QRT_EAUTH_KEY=k1\nQRT_STARTUP_USERS=alice\nANK_STARTUP_PATH=/ignored\n");
            if (root) { ASSERT_EQ(chown(path.c_str(), c.owner, 0), 0); }
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
            qserrno = 0;
            EXPECT_EQ(readfileconfenv(qrtSudoersParams, nullptr, path.c_str(), "ANK_"), c.read ? 0 : -1);
            if (!c.read) { EXPECT_EQ(qserrno, 94); }
            for (int i = 0; i < 15; ++i) std::free(qrtSudoersParams[i].paramValue), qrtSudoersParams[i].paramValue = nullptr;

            // The same through initenv_ and QRT_SECUREDIR.
            setenv("QRT_SECUREDIR", secure.c_str(), 1);
            ASSERT_EQ(initenv_(nullptr, nullptr), 0);
            EXPECT_STREQ(qrtSudoersParams[5].paramValue, c.read ? "k1" : nullptr);
            EXPECT_EQ(qrtSudoersParams[9].paramValue, nullptr) << "ANK_ keys of qrt.sudoers are ignored";
        });
    }
}

TEST(ConfReader, RegistryKeyValuesIntoCallerTables) {
    ankbase_test::runInChild([] {
        ConfFolder folder(kBase, "");
        putRegistry({HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "QRT_RSH", "ssh"});
        putRegistry({HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "NOT_ASKED", "x"});
        struct config_param mine[] = {{"QRT_RSH", nullptr}, {nullptr, nullptr}};
        EXPECT_EQ(readregconfenv_(mine, nullptr, "SOFTWARE\\Other"), 0);
        EXPECT_STREQ(mine[0].paramValue, "ssh");
        EXPECT_EQ(readregconfenv_(mine, nullptr, "SOFTWARE\\Other"), -1) << "a filled table";
        EXPECT_EQ(qserrno, 3);
        std::free(mine[0].paramValue);
        mine[0].paramValue = nullptr;
        EXPECT_EQ(readregconfenv_(mine, nullptr, "SOFTWARE\\Missing"), -1);
        EXPECT_EQ(qserrno, 99);

        // A value that is not text counts as unreadable: 99, the text ones stay.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", &key, nullptr), ERROR_SUCCESS);
        uint32_t number = 7;
        ASSERT_EQ(RegSetValueEx(key, "NUMBER", REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(readregconfenv_(mine, nullptr, "SOFTWARE\\Other"), -1);
        EXPECT_EQ(qserrno, 99);
        EXPECT_STREQ(mine[0].paramValue, "ssh");
        std::free(mine[0].paramValue);
    });
}

TEST(ConfReader, PathsAndSmallSettings) {
    ankbase_test::runInChild([] {
        ConfFolder folder(kBase + "QRT_USER_DOMAIN=CORP\n", "");
        setenv("SYSTEMROOT", "/sysroot", 1);
        char* qrt = nullptr;
        ASSERT_EQ(getQrtConfPath_(nullptr, &qrt), 0);
        EXPECT_EQ(std::string(qrt), folder.dir().file("qrt.conf"));
        unsetenv("ANK_ENVDIR");
        char* ank = nullptr;
        ASSERT_EQ(getAnkConfPath_("/nowhere", &ank), 0);
        EXPECT_STREQ(ank, "/sysroot/ank.conf") << "no folder holds it: the system root, untested";
        EXPECT_EQ(parseQrbParamFlags_("short_pidlist  TASK_MEMLIMIT other PAM_ZEB_PING_ENH"), 0x1 | 0x400 | 0x4000);
        EXPECT_STREQ(userDomain_(nullptr), nullptr);
        EXPECT_STREQ(userDomain_("NEW"), "NEW");
    });
}

TEST(ConfReader, MasterCandidatesAreOfficialNamesOnce) {
    ankbase_test::runInChild([] {
        ConfFolder folder("QRT_CONFDIR=" + std::string() + "/unused\nQRT_SERVERDIR=/s\n",
                          "ANK_MASTER_LIST=\"localhost hosta hostb.example hosta.example nosuchhostzz\"\n");
        writeFile(folder.dir().file("hosts"), "10.1.0.1 hosta.example hosta\n10.1.0.2 hostb.example hostb\n");
        setenv("ANK_CONFDIR", folder.dir().path().c_str(), 1);
        setenv("DISABLE_HNAME_SERVER", "1", 1);
        setenv("VIRTUAL_HOSTNAME", "hostb", 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        qserrno = 0;
        ASSERT_EQ(initMasterList_(), 0);
        EXPECT_EQ(qserrno, 15) << "localhost, a repeated and an unknown name are dropped";
        ASSERT_EQ(masterListCount_(), 2);
        EXPECT_STREQ(masterListHost_(0), "hosta.example");
        EXPECT_STREQ(masterListHost_(1), "hostb.example");
        EXPECT_EQ(masterListHost_(2), nullptr);
        EXPECT_EQ(masterListIndex_("HOSTB"), 1);
        EXPECT_EQ(isMasterCandidate_(), 1);
    });
    ankbase_test::runInChild([] {
        ConfFolder folder(kBase, "");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        EXPECT_EQ(initMasterList_(), 0);
        EXPECT_EQ(masterListCount_(), 0);
        EXPECT_EQ(isMasterCandidate_(), 1) << "no list: the local host is a candidate";
    });
}

TEST(ConfReader, MalformedNetFiltersAreLoggedOnRequest) {
    ankbase_test::runInChild([] {
        ConfFolder folder(kBase + "QRT_HOST_NET_FILTER=\"10.0.0.*;bogus;300.1.1.1\"\n", "");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        matchAddrWithQrtHostNetFilter("10.0.0.1");
        std::string text;
        {
            ankbase_test::StderrToFile log(folder.dir().file("log"));
            logBadQrtHostNetFIlters(nullptr, "checking");
            text = log.text();
        }
        EXPECT_NE(text.find("logBadQrtHostNetFIlters: checking"), std::string::npos) << text;
        EXPECT_NE(text.find("a component of QRT_HOST_NET_FILTER has an incorrect format, <bogus>"), std::string::npos)
            << text;
        EXPECT_NE(text.find("<300.1.1.1>"), std::string::npos) << text;
    });
}

}  // namespace
