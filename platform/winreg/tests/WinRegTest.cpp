/*
 * Runs the registry calls against real folders below a temporary directory, to which the fixture
 * points both roots through the environment. The tests write through create and setText and read
 * back through readText and names, which turn the calls' sizes and codes into plain strings and
 * lists. Where the state on the disk itself matters, they go round those calls and look at files,
 * modes and temporary names directly. Handles are closed by each test, and one test forks writers
 * to check that processes do not disturb each other.
 */
#include "platform/winreg/winreg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

// Both roots in a fresh folder.
class WinRegTest : public ::testing::Test {
protected:
    // Must stay the first member: the two below take its path while they are being initialised,
    // and members are set up in the order declared.
    TempDir dir;
    ScopedEnv sysconf{"KELO_SYSCONF", dir.path().c_str()};
    ScopedEnv home{"HOME", dir.path().c_str()};

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the test goes on with a null key. The caller closes the key.
    HKEY create(HKEY root, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, &key, nullptr));
        return key;
    }
};

// The size includes the terminator, as callers of the real interface pass it; a null name writes
// the default value.
int32_t setText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                         static_cast<uint32_t>(text.size() + 1));
}

// A failure comes back as its code in angle brackets, so that a failed comparison shows it; a test
// that wants the bare code passes result.
std::string readText(HKEY key, const char* name, int32_t* result = nullptr) {
    std::vector<uint8_t> buffer(4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(key, name, &type, buffer.data(), &size);
    if (result) *result = rc;
    if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
    EXPECT_EQ(REG_SZ, type);
    EXPECT_GE(size, 1u);
    EXPECT_EQ('\0', buffer[size - 1]);
    // The size counts the terminator, which is left off here.
    return std::string(reinterpret_cast<const char*>(buffer.data()), size - 1);
}

std::vector<std::string> names(HKEY key, bool keys) {
    std::vector<std::string> out;
    for (uint32_t i = 0;; ++i) {
        char name[256];
        // Set anew each round, because the call replaces the buffer's size with the length of the
        // name.
        uint32_t size = sizeof name;
        int32_t rc = keys ? RegEnumKeyEx(key, i, name, &size) : RegEnumValue(key, i, name, &size, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(ERROR_SUCCESS, rc);
        if (rc != ERROR_SUCCESS) break;
        out.emplace_back(name, size);
    }
    return out;
}

// Each name holds something the file names must escape or keep apart, and the texts hold line
// feeds, which also end the type line in a value's file. "50%2F" is stored as "50%252F", so it
// must not come back as "50/".
TEST_F(WinRegTest, TextsAndNamesRoundTrip) {
    struct Case {
        const char* keyName;
        const char* valueName;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", "value", "quote \" backslash \\ newline \n end"},
        {"a/b", "x/y", "slash names"},
        {"100%", "50%2F", "percent names, one already looking encoded"},
        {".hidden", ".dot", "leading dot"},
        {"=eq", "=", "leading equals sign"},
        {"blank", "", "\n\nonly line feeds around\n"},
    };
    HKEY parent = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyName);
        HKEY key = create(parent, c.keyName);
        ASSERT_EQ(ERROR_SUCCESS, setText(key, c.valueName, c.text));
        RegCloseKey(key);
        // Opened again by name, so that the name has to be encoded the same way for opening as for
        // creating.
        HKEY reopened = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(parent, c.keyName, &reopened));
        EXPECT_EQ(c.text, readText(reopened, c.valueName));
        EXPECT_EQ(std::vector<std::string>{c.valueName}, names(reopened, false));
        RegCloseKey(reopened);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.keyName);
    // Names are sorted after decoding, so "100%" comes before "=eq"; sorted by file name, "%3Deq"
    // would come before "100%25".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names(parent, true));
    RegCloseKey(parent);
}

// A sub-key and a value may both be called "ProgID", since one is the folder "ProgID" and the
// other the file "=ProgID".
TEST_F(WinRegTest, KeysAndValuesOfOneNameStayApart) {
    HKEY key = create(HKEY_CLASSES_ROOT, "CLSID\\{X}");
    HKEY sub = create(key, "ProgID");
    // Written with a null name and read with an empty one further down: both mean the default
    // value.
    ASSERT_EQ(ERROR_SUCCESS, setText(sub, nullptr, "in the sub-key"));
    ASSERT_EQ(ERROR_SUCCESS, setText(key, "ProgID", "named value"));
    ASSERT_EQ(ERROR_SUCCESS, setText(key, "", "default value"));
    // 4294967294 lies above the signed range, so a detour through a signed number would show.
    uint32_t dword = 0xFFFFFFFEu;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Number", REG_DWORD, reinterpret_cast<uint8_t*>(&dword), 4));

    EXPECT_EQ("in the sub-key", readText(sub, ""));
    EXPECT_EQ("named value", readText(key, "ProgID"));
    EXPECT_EQ("default value", readText(key, nullptr));
    uint32_t type = 0, read = 0, size = sizeof read;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "Number", &type, reinterpret_cast<uint8_t*>(&read), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(dword, read);
    // The default value sorts first as the empty string, and the sub-key "ProgID" does not add a
    // second entry.
    EXPECT_EQ((std::vector<std::string>{"", "Number", "ProgID"}), names(key, false));
    EXPECT_EQ(std::vector<std::string>{"ProgID"}, names(key, true));

    // HKEY_CLASSES_ROOT is SOFTWARE\Classes of the machine root.
    HKEY viaMachine = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{X}", &viaMachine));
    EXPECT_EQ("default value", readText(viaMachine, ""));
    EXPECT_EQ(dir.path() + "/registry/SOFTWARE/Classes", RegKeyFolder(HKEY_CLASSES_ROOT));
    RegCloseKey(viaMachine);
    RegCloseKey(sub);
    RegCloseKey(key);
}

TEST_F(WinRegTest, ErrorsLeaveTheCallerBufferAlone) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Errors");
    ASSERT_EQ(ERROR_SUCCESS, setText(key, "value", "0123456789"));

    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = sizeof buffer;
    // Ten digits and the terminator need 11 bytes. The size reports that need, while the 8 bytes
    // of the buffer must keep their filling.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, "value", nullptr, reinterpret_cast<uint8_t*>(buffer), &size));
    EXPECT_EQ(11u, size);
    EXPECT_EQ(std::string(8, '#'), std::string(buffer, sizeof buffer));
    size = 0;
    // Without a buffer the call is a question about the size and succeeds, even with a size of 0
    // passed in.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "value", nullptr, nullptr, &size));
    EXPECT_EQ(11u, size);
    char name[2];
    uint32_t nameSize = sizeof name;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &nameSize, nullptr));
    // Name lengths leave out the terminator, unlike the sizes of values: "value" gives 5, though a
    // buffer needs 6.
    EXPECT_EQ(5u, nameSize);

    // Starts as something other than null, to show that a failed open resets it.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(key, "nothing\\here", &missing));
    EXPECT_EQ(nullptr, missing);
    int32_t rc = 0;
    readText(key, "absent", &rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(key, "absent"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTree(key, "absent"));
    RegCloseKey(key);
}

TEST_F(WinRegTest, DeleteTreeRemovesTheWholeKey) {
    HKEY top = create(HKEY_CLASSES_ROOT, "Top");
    // One call makes all three levels.
    HKEY deep = create(top, "a\\b\\c");
    ASSERT_EQ(ERROR_SUCCESS, setText(deep, "", "x"));
    ASSERT_EQ(ERROR_SUCCESS, setText(top, "kept", "y"));
    // Stays open while its folder is deleted below; a handle holds a path and no descriptor, so it
    // can still be closed afterwards.
    HKEY other = create(top, "other");
    RegCloseKey(deep);

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(top, "a"));
    EXPECT_EQ(std::vector<std::string>{"other"}, names(top, true));
    EXPECT_EQ("y", readText(top, "kept"));
    // Without a sub-key: everything the key holds, the key itself stays.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(top, nullptr));
    EXPECT_TRUE(names(top, true).empty());
    EXPECT_TRUE(names(top, false).empty());
    HKEY again = nullptr;
    // Opening does not create, so success proves that the emptied key is still there.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CLASSES_ROOT, "Top", &again));
    RegCloseKey(again);
    RegCloseKey(other);
    RegCloseKey(top);
}

TEST_F(WinRegTest, RootFoldersFollowTheEnvironment) {
    EXPECT_EQ(dir.path() + "/registry", RegKeyFolder(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(dir.path() + "/.config/kelo/registry", RegKeyFolder(HKEY_CURRENT_USER));
    // The roots are worked out on every call, so the change shows at once. RegKeyFolder merely
    // builds the path, and nothing below /etc is touched.
    ScopedEnv noSysconf("KELO_SYSCONF", nullptr);
    EXPECT_EQ("/etc/kelo/registry", RegKeyFolder(HKEY_LOCAL_MACHINE));
    EXPECT_EQ("/etc/kelo/registry/SOFTWARE/Classes", RegKeyFolder(HKEY_CLASSES_ROOT));
}

TEST_F(WinRegTest, FileModesFollowTheRoot) {
    struct Case {
        HKEY root;
        mode_t file;
        mode_t folder;
    };
    for (const Case& c : {Case{HKEY_LOCAL_MACHINE, 0644, 0755}, Case{HKEY_CURRENT_USER, 0600, 0700}}) {
        mode_t old = umask(0);  // the modes are the layer's, whatever the umask
        HKEY key = create(c.root, "Modes\\Key");
        // Back to the usual umask before the value is written, so the file's mode is checked under
        // that one.
        umask(old);
        ASSERT_EQ(ERROR_SUCCESS, setText(key, "v", "text"));
        struct stat st;
        ASSERT_EQ(0, stat((RegKeyFolder(key) + "/=v").c_str(), &st));
        // The mask drops the bits for the file type and leaves the permissions.
        EXPECT_EQ(c.file, st.st_mode & 0777);
        ASSERT_EQ(0, stat(RegKeyFolder(key).c_str(), &st));
        EXPECT_EQ(c.folder, st.st_mode & 0777);
        RegCloseKey(key);
    }
}

TEST_F(WinRegTest, DeniedFolderAnswersAccessDenied) {
    // Permission bits do not stop root, so the writes below would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root is never denied";
    HKEY key = create(HKEY_LOCAL_MACHINE, "Locked");
    // The folder can still be entered and listed but takes no new entries, so both the value's
    // temporary file and the sub-folder are refused.
    ASSERT_EQ(0, chmod(RegKeyFolder(key).c_str(), 0555));
    EXPECT_EQ(ERROR_ACCESS_DENIED, setText(key, "v", "x"));
    HKEY sub = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyEx(key, "sub", &sub, nullptr));
    chmod(RegKeyFolder(key).c_str(), 0755);
    RegCloseKey(key);
}

// Two processes write many values into different keys below one parent at
// the same time; every value of both is there afterwards.
TEST_F(WinRegTest, TwoProcessesWritingAtOnceKeepBoth) {
    const int count = 100;
    std::vector<pid_t> children;
    for (const char* name : {"first", "second"}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < count; ++i) {
                HKEY key = nullptr;
                std::string path = std::string("Shared\\") + name + "\\k" + std::to_string(i);
                // After the first failure the remaining calls are skipped and key stays null.
                // Besides its own keys, each child writes the default value of HKEY_CLASSES_ROOT
                // again and again, so both compete for one file.
                ok = ok && RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), &key, nullptr) == ERROR_SUCCESS &&
                     setText(key, "v", name) == ERROR_SUCCESS && setText(HKEY_CLASSES_ROOT, nullptr, name) == 0;
                if (key) RegCloseKey(key);
            }
            // Leaves without running the fixture's destructors or the test runner's exit code,
            // which belong to the parent. The exit status carries the outcome, since a failed
            // check in the child would not reach the parent's results.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Both writers must have ended before anything is read.
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* name : {"first", "second"}) {
        for (int i = 0; i < count; ++i) {
            HKEY key = nullptr;
            std::string path = std::string("Shared\\") + name + "\\k" + std::to_string(i);
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), &key)) << path;
            EXPECT_EQ(name, readText(key, "v"));
            RegCloseKey(key);
        }
    }
    // The value both wrote is whole: one writer's text, no temporary file left.
    std::string last = readText(HKEY_CLASSES_ROOT, "");
    // Which process wrote last is open, so either text will do.
    EXPECT_TRUE(last == "first" || last == "second") << last;
    EXPECT_EQ(std::vector<std::string>{""}, names(HKEY_CLASSES_ROOT, false));
}

}  // namespace

namespace {

// The names in a key's folder as they are on the disk, temporary files included.
std::vector<std::string> filesIn(HKEY key) {
    std::vector<std::string> found;
    const std::string folder = RegKeyFolder(key);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory()) found.push_back(entry.path().filename().string());
    // "." sorts before "=", so temporary files come ahead of values.
    std::sort(found.begin(), found.end());
    return found;
}

// Reads the file directly, because RegQueryValueEx would first put a batch's values in place and
// change what is being checked. A missing file gives an empty string.
std::string fileText(HKEY key, const std::string& file) {
    std::ifstream in(RegKeyFolder(key) + "/" + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A batch's values stay in their temporary files, the old values in place,
// until the commit puts them all in place at once; a read in the process puts
// them in place first, and a key's removal takes those in it along.
TEST_F(WinRegTest, AWriteBatchPutsItsValuesInPlaceTogether) {
    HKEY top = create(HKEY_CLASSES_ROOT, "Top");
    HKEY gone = create(top, "gone");
    ASSERT_EQ(ERROR_SUCCESS, setText(top, "a", "old"));

    ASSERT_EQ(ERROR_SUCCESS, RegBeginWrites());
    // The second begin nests in the first, so two commits are needed.
    ASSERT_EQ(ERROR_SUCCESS, RegBeginWrites());
    ASSERT_EQ(ERROR_SUCCESS, setText(top, "a", "new"));
    ASSERT_EQ(ERROR_SUCCESS, setText(top, "b", "added"));
    ASSERT_EQ(ERROR_SUCCESS, setText(gone, "c", "dropped"));
    std::vector<std::string> files = filesIn(top);
    // "a" has its old file and a temporary one; "b" is new and has just a temporary one.
    ASSERT_EQ(3u, files.size()) << "the old value and two temporary files";
    EXPECT_EQ("=a", files[2]);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(0u, files[i].rfind(".tmp-", 0)) << files[i];
    ASSERT_EQ(1u, filesIn(gone).size());
    EXPECT_EQ("sz\nold", fileText(top, "=a")) << "a crash now leaves the old value";

    // The waiting value "c" goes with its key, so the commits below must not fail over it.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(top, "gone"));
    EXPECT_EQ(ERROR_SUCCESS, RegCommitWrites()) << "the inner commit";
    EXPECT_EQ("sz\nold", fileText(top, "=a")) << "the outer batch still holds them";
    EXPECT_EQ(ERROR_SUCCESS, RegCommitWrites());
    EXPECT_EQ((std::vector<std::string>{"=a", "=b"}), filesIn(top));
    EXPECT_EQ("new", readText(top, "a"));
    EXPECT_EQ("added", readText(top, "b"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCommitWrites()) << "no batch is open";

    // A read in the batch sees what the batch wrote.
    ASSERT_EQ(ERROR_SUCCESS, RegBeginWrites());
    ASSERT_EQ(ERROR_SUCCESS, setText(top, "a", "newer"));
    EXPECT_EQ("newer", readText(top, "a"));
    // The read has emptied the batch although it is still open, so no temporary file is left and
    // the commit below has nothing to do.
    EXPECT_EQ((std::vector<std::string>{"=a", "=b"}), filesIn(top));
    EXPECT_EQ(ERROR_SUCCESS, RegCommitWrites());
    // Its folder is gone by now; closing merely frees the handle.
    RegCloseKey(gone);
    RegCloseKey(top);
}

}  // namespace
