// The orchestration client's ank.conf reader and the safe writer.
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/conf/ankconf.h"
#include "ank/base/support/rud_log.h"
#include "platform/winreg/winreg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

void putRegistry(HKEY root, const char* keyName, const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, keyName, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(value),
                            static_cast<uint32_t>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A key table of the names the cases look at, emptied at the end.
struct KeyTable {
    std::vector<struct config_param> entries;
    explicit KeyTable(std::vector<const char*> names) {
        for (const char* n : names) entries.push_back({n, nullptr});
        entries.push_back({nullptr, nullptr});
    }
    ~KeyTable() { clearKeyTable_(entries.data()); }
    struct config_param* data() { return entries.data(); }
    const char* operator[](const char* name) const {
        for (const auto& e : entries)
            if (e.paramName && std::strcmp(e.paramName, name) == 0) return e.paramValue;
        return "(not in table)";
    }
};

TEST(AnkConf, LineShapes) {
    struct Case {
        const char* line;
        int result;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"K=v", 0, "K", "v"},
        {"  K=\"a  b \"  ", 0, "K", "a  b "},
        {"K=", 0, "K", ""},
        {"K=v w", -1, nullptr, nullptr},
        {"K= v", -1, nullptr, nullptr},
        {"K =v", -1, nullptr, nullptr},
        {"=v", -1, nullptr, nullptr},
        {"K=\"open", -1, nullptr, nullptr},
        {"K=\"a\" b", -1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        char key[64] = "";
        char value[64] = "";
        rud_errno = 0;
        ASSERT_EQ(parseAnkConfLine_(c.line, key, value), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_STREQ(key, c.key) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        } else {
            EXPECT_EQ(rud_errno, 41) << c.line;
        }
    }
}

TEST(AnkConf, ReaderTakesFileRegistryAndEnvironment) {
    ankbase_test::runInChild([] {
        TempDir dir;
        setenv("KELO_SYSCONF", dir.file("sys").c_str(), 1);
        setenv("HOME", dir.file("home").c_str(), 1);
        unsetenv("ANK_TOP");
        unsetenv("ANK_LIBDIR");
        writeFile(dir.file("ank.conf"),
                  "ANK_A=\"quoted with blanks\"\nANK_B=one two\nANK_C=first\nANK_C=second\n"
                  "ANK_LOGDIR=/file/log\nANK_LOGDIR_USE_WIN_REG=n\nANK_CLUSTER_ID=c7\n");
        putRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Ank\\c7", "ANK_LOGDIR", "/reg/log");
        putRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Ank\\c7", "ANK_TOP", "/reg/top");
        putRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Ank\\c7", "ANK_A", "not a registry name");
        KeyTable table({"ANK_A", "ANK_B", "ANK_C", "ANK_LOGDIR", "ANK_TOP", "ANK_LIBDIR"});
        ASSERT_EQ(readAnkConf_(dir.file("ank.conf").c_str(), table.data()), 0);
        EXPECT_STREQ(table["ANK_A"], "quoted with blanks");
        EXPECT_EQ(table["ANK_B"], nullptr) << "a value followed by a second word is a skipped line";
        EXPECT_STREQ(table["ANK_C"], "second");
        EXPECT_STREQ(table["ANK_LOGDIR"], "/file/log") << "ANK_LOGDIR_USE_WIN_REG=n keeps the registry out";
        EXPECT_STREQ(table["ANK_TOP"], "/reg/top");

        EXPECT_EQ(readAnkConf_(dir.file("ank.conf").c_str(), table.data()), -1) << "a filled table";
        EXPECT_EQ(rud_errno, 1);

        clearKeyTable_(table.data());
        setenv("ANK_LIBDIR", "/env/lib", 1);
        EXPECT_EQ(readAnkConfOverlay_(dir.file("ank.conf").c_str(), table.data()), 0);
        EXPECT_STREQ(table["ANK_LIBDIR"], "/env/lib");

        KeyTable empty({"ANK_A"});
        setenv("ANK_ENVDIR", dir.file("none").c_str(), 1);
        unsetenv("ANK_CONFDIR");
        setenv("SYSTEMROOT", dir.file("none").c_str(), 1);
        EXPECT_EQ(readAnkConf_(dir.file("missing.conf").c_str(), empty.data()), -1);
        EXPECT_EQ(rud_errno, 31);
        setenv("ANK_CONFDIR", dir.path().c_str(), 1);
        EXPECT_EQ(readAnkConf_(dir.file("missing.conf").c_str(), empty.data()), 0) << "the default path";
        EXPECT_STREQ(empty["ANK_A"], "quoted with blanks");
    });
}

struct Rewrite {
    const char* label;
    std::string before;
    const char* key;
    std::vector<std::string> words;
    std::string after;
};

TEST(AnkConf, WriterReplacesOnlyTheKeysLine) {
    const std::string longValue = "ANK_X=\"" + std::string(1500, 'a') + " K=x " + std::string(1500, 'b') + "\"\n";
    const std::vector<Rewrite> cases = {
        {"two words", "A=1\nK=old\nB=2\n", "K", {"a", "b"}, "A=1\nK=\"a b \"\nB=2\n"},
        {"no words removes the line", "A=1\nK=old\nB=2\n", "K", {}, "A=1\nB=2\n"},
        {"appended when missing", "A=1\n", "K", {"v"}, "A=1\nK=\"v \"\n"},
        {"a longer key is another key", "KK=1\n", "K", {"v"}, "KK=1\nK=\"v \"\n"},
        {"a long value holding K= survives", longValue + "K=1\n", "K", {"2"}, longValue + "K=\"2 \"\n"},
        {"a line longer than 1024 bytes written whole", "K=1\n", "K", {std::string(2000, 'w')},
         "K=\"" + std::string(2000, 'w') + " \"\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("ank.conf");
        writeFile(path, c.before);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        std::vector<char*> words;
        for (const auto& w : c.words) words.push_back(const_cast<char*>(w.c_str()));
        ASSERT_EQ(setAnkConfValue_(path.c_str(), c.key, static_cast<int>(words.size()), words.data()), 0) << c.label;
        EXPECT_EQ(readFile(path), c.after) << c.label;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.label << ": the rewritten file keeps its mode";
        EXPECT_FALSE(testing_util::fileExists(path + ".tmp")) << c.label;
    }
}

TEST(AnkConf, WriterNeverFollowsAPlantedLink) {
    TempDir dir;
    const std::string path = dir.file("ank.conf");
    const std::string victim = dir.file("victim");
    writeFile(path, "K=1\n");
    writeFile(victim, "untouched\n");
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    char word[] = "2";
    char* words[] = {word};
    EXPECT_EQ(setAnkConfValue_(path.c_str(), "K", 1, words), -1);
    EXPECT_EQ(readFile(victim), "untouched\n");
    EXPECT_EQ(readFile(path), "K=1\n");

    // A leftover regular file of our own is replaced.
    ASSERT_EQ(unlink((path + ".tmp").c_str()), 0);
    writeFile(path + ".tmp", "stale");
    EXPECT_EQ(setAnkConfValue_(path.c_str(), "K", 1, words), 0);
    EXPECT_EQ(readFile(path), "K=\"2 \"\n");
}

int g_renamePauses = 0;
void countRenamePause(int milliseconds) {
    EXPECT_EQ(milliseconds, 100);
    ++g_renamePauses;
}

TEST(AnkConf, SafeRenameRetriesFiftyTimesAndKeepsTheOldFile) {
    ankbase_test::runInChild([] {
        TempDir dir;
        writeFile(dir.file("new"), "new\n");
        // A non-empty folder at the target: no account can move a file over it.
        ASSERT_EQ(mkdir(dir.file("target").c_str(), 0755), 0);
        writeFile(dir.file("target/old"), "old\n");
        setSafeRenamePause_(countRenamePause);
        std::string logText;
        {
            ankbase_test::StderrToFile log(dir.file("log"));
            EXPECT_EQ(saferename(dir.file("new").c_str(), dir.file("target").c_str()), -1);
            logText = log.text();
        }
        EXPECT_EQ(g_renamePauses, 49);
        EXPECT_NE(logText.find("saferename: MoveFileEx() failed after 50 attempts"), std::string::npos) << logText;
        EXPECT_EQ(readFile(dir.file("target/old")), "old\n");
        EXPECT_EQ(readFile(dir.file("new")), "new\n");
        EXPECT_EQ(saferename(dir.file("new").c_str(), dir.file("moved").c_str()), 0);
        EXPECT_EQ(readFile(dir.file("moved")), "new\n");
    });
}

TEST(AnkConf, TrackedEnvironment) {
    ankbase_test::runInChild([] {
        EXPECT_EQ(putenvTracked_("ANKCONF_T", "1"), 0);
        EXPECT_EQ(putenvTracked_("ANKCONF_T", "2"), 0);
        EXPECT_STREQ(std::getenv("ANKCONF_T"), "2");
    });
}

}  // namespace
