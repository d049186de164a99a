// The profile store on a temporary tree: saving (with the version carried
// over and whole-file writes), moving, deleting, loading by suffix, and the
// clean-up area.
#include "testing/ErrorExpectations.h"
#include "servers/lum/registry/FileConfigStorage.h"
#include "base/KeloI18n.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/registry/RegistryTestSupport.h"
#include "testing/TempDir.h"
#include "servers/lum/registry/VorXmlQuery.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_util::fileExists;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// Each test drives a FileConfigStorage over its own temporary tree and then reads the resulting
// files back from disk, so both the returned codes and the bytes left behind are checked. The
// profile directory is only named here, not created: a test calls store.init() or makes the
// folders by hand before it expects a save to succeed.
class FileConfigStorageTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the stores and value() find both
    // process-wide helpers already set up.
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }

    std::string value(const std::string& path, const char* element) {
        ACE_CString stored;
        EXPECT_EQ(0, VorXmlUtil::readXmlFile(path.c_str(), stored, ""));
        ACE_CString text;
        return VorXmlQuery().getValue(stored.c_str(), element, text) ? text.c_str() : "<none>";
    }

    TempDir dir;
    // Must stay between dir and store: members are initialised in declaration order, the path
    // needs dir, and the store needs the path.
    std::string profiles = dir.file("profiles");
    FileConfigStorage store{profiles.c_str(), ""};
};

TEST_F(FileConfigStorageTest, ASaveWithoutAVersionKeepsTheStoredOne) {
    store.init();
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><Version>7</Version><X>1</X></Profile>"));
    // This text has no Version, so the 7 checked next can only come from the file already on disk,
    // while X going from 1 to 2 shows that the rest was replaced.
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><X>2</X></Profile>"));
    EXPECT_EQ("7", value(profiles + "/enabled/a.xml", "/Profile/Version"));
    EXPECT_EQ("2", value(profiles + "/enabled/a.xml", "/Profile/X"));
    // A new version wins; a first save is written as given.
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><Version>8</Version></Profile>"));
    EXPECT_EQ("8", value(profiles + "/enabled/a.xml", "/Profile/Version"));
    ASSERT_EQ(0, store.saveApplicationProfile("b", "enabled", "<Profile><X>3</X></Profile>"));
    // With no stored file to take a version from, none is made up.
    EXPECT_EQ("<none>", value(profiles + "/enabled/b.xml", "/Profile/Version"));
    // Only the profile itself is written: no leftover beside it.
    EXPECT_FALSE(fileExists(profiles + "/enabled/a.saving"));
    // The struct keyword is required because stat also names the function called on the next line.
    struct stat status;
    ASSERT_EQ(0, stat((profiles + "/enabled/a.xml").c_str(), &status));
    // The mask drops the file-type bits, leaving the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(0600u, status.st_mode & 0777);
}

TEST_F(FileConfigStorageTest, TheGuidIsWrittenUnderTheProfileElement) {
    ACE_CString profile = "<Profile><Consumer consumerId=\"/a\"/></Profile>";
    // The text is changed in place and no file is involved, which is why this test never calls
    // init().
    ASSERT_EQ(0, store.updateApplicationProfileGuid(profile, "g-1"));
    ACE_CString guid;
    ASSERT_TRUE(VorXmlQuery().getValue(profile.c_str(), "/Profile/ApplicationProfileGuid", guid));
    EXPECT_STREQ("g-1", guid.c_str());
    ASSERT_TRUE(VorXmlQuery().getValue(profile.c_str(), "/Profile/Consumer/@consumerId", guid));
    EXPECT_STREQ("/a", guid.c_str());
    // Re-serialised as UTF-8, never declared otherwise.
    EXPECT_EQ(std::string::npos, std::string(profile.c_str()).find("UTF-16"));
    ACE_CString broken = "<Profile>";
    // Text that cannot be parsed still gives 0 and stays as it was, so the return code alone does
    // not tell a caller that the GUID was added.
    ASSERT_EQ(0, store.updateApplicationProfileGuid(broken, "g-1"));
    EXPECT_STREQ("<Profile>", broken.c_str());
}

// Before init() two levels are missing, the profile directory and "enabled" inside it, and the
// save fails. Once init() has run the upper level exists, and the same save succeeds.
TEST_F(FileConfigStorageTest, SaveMakesOneMissingLevelAndNoMore) {
    // The profile directory itself is missing: one level only.
    EXPECT_EQ(lum::PROFILE_DIRECTORY_FAILED, store.saveApplicationProfile("a", "enabled", "<Profile/>"));
    RaisedError error = lastError();
    ASSERT_EQ(3u, error.arguments.size());
    // The error names the status directory that could not be made, not its missing parent.
    EXPECT_EQ(profiles + "/enabled", error.arguments[1]);
    store.init();
    EXPECT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile/>"));
    EXPECT_TRUE(fileExists(profiles + "/enabled/a.xml"));
    // A text that is not well formed is refused and nothing is written.
    EXPECT_EQ(static_cast<int32_t>(0xcd00ea61), store.saveApplicationProfile("b", "enabled", "<Profile>"));
    // Taking the error passes its ownership to the caller, so it has to be deleted here.
    delete vor::takeLastError();
    EXPECT_FALSE(fileExists(profiles + "/enabled/b.xml"));
}

TEST_F(FileConfigStorageTest, DeleteAndMove) {
    store.init();
    // Deleting a profile that does not exist is an error, not a silent success.
    EXPECT_EQ(lum::PROFILE_DELETE_FAILED, store.deleteApplicationProfile("none", "enabled"));
    EXPECT_EQ(lum::PROFILE_DELETE_FAILED, lastError().code);
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><X>new</X></Profile>"));
    // One name can be stored under two statuses at once, since each status has its own directory.
    // The differing X values show later which of the two files survived the move.
    ASSERT_EQ(0, store.saveApplicationProfile("a", "disabledsaveworkload", "<Profile><X>old</X></Profile>"));
    // The target already exists, so this move also has to replace it: "old" must give way to
    // "new".
    ASSERT_EQ(0, store.moveApplicationProfile("a", "enabled", "disabledsaveworkload"));
    EXPECT_FALSE(fileExists(profiles + "/enabled/a.xml"));
    EXPECT_EQ("new", value(profiles + "/disabledsaveworkload/a.xml", "/Profile/X"));
    // A missing source fails with its paths and leaves the target alone.
    EXPECT_EQ(lum::PROFILE_MOVE_FAILED, store.moveApplicationProfile("a", "enabled", "disabledsaveworkload"));
    RaisedError error = lastError();
    ASSERT_EQ(4u, error.arguments.size());
    EXPECT_EQ(profiles + "/enabled/a.xml", error.arguments[1]);
    EXPECT_EQ(profiles + "/disabledsaveworkload/a.xml", error.arguments[2]);
    EXPECT_TRUE(fileExists(profiles + "/disabledsaveworkload/a.xml"));
    ASSERT_EQ(0, store.deleteApplicationProfile("a", "disabledsaveworkload"));
    EXPECT_FALSE(fileExists(profiles + "/disabledsaveworkload/a.xml"));
}

// A plain rename cannot cross a mount point, so here the content has to be copied to the other
// file system and the source removed afterwards.
TEST_F(FileConfigStorageTest, AMoveOntoAnotherFileSystemLandsTheFileAndRemovesTheSource) {
    if (!lum_test::canMountTmpfs()) GTEST_SKIP() << "no tmpfs mount allowed";
    store.init();
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><X>1</X></Profile>"));
    // Serves only as a separately mounted folder: lock() is not called, so it stays writable. It
    // is built after init() because its path lies inside the profile directory.
    lum_test::ReadOnlyFolder other(profiles + "/disablednotsaveworkload");
    ASSERT_TRUE(other.usable());
    ASSERT_EQ(0, store.moveApplicationProfile("a", "enabled", "disablednotsaveworkload"));
    EXPECT_FALSE(fileExists(profiles + "/enabled/a.xml"));
    EXPECT_EQ("1", value(profiles + "/disablednotsaveworkload/a.xml", "/Profile/X"));
    EXPECT_FALSE(fileExists(profiles + "/disablednotsaveworkload/a.saving"));
}

// A save killed while it writes (its temporary file is a pipe the test
// holds, so the test knows the moment) leaves the previous profile whole.
TEST_F(FileConfigStorageTest, ASaveKilledMidwayLeavesThePreviousProfile) {
    store.init();
    ASSERT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><X>old</X></Profile>"));
    // This must be the very name the store writes to before it replaces a.xml. With another name
    // the child would never open the pipe, and the parent's open() below would wait forever.
    const std::string pipe = profiles + "/enabled/a.saving";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Larger than the pipe holds: the writer blocks until it is killed.
        const std::string padding(1 << 20, 'p');
        store.saveApplicationProfile("a", "enabled", ("<Profile><X>new</X><P>" + padding + "</P></Profile>").c_str());
        // Skips destructors and exit handlers, so the child cannot tear down the fixture the
        // parent still uses. It is reached only if the save returns, and then the WIFSIGNALED
        // check fails.
        _exit(0);
    }
    // Opening the reading end waits for the writer; then some bytes arrive.
    const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char buffer[8];
    // A positive count proves the child is inside its write. Only 8 bytes of more than 1,048,576
    // are taken, so it cannot have finished when the kill arrives.
    EXPECT_GT(read(fd, buffer, sizeof buffer), 0);
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child first makes sure nothing is still writing when a.xml is read.
    waitpid(child, &status, 0);
    // The reading end stays open until the child is dead; closed earlier, the write would end with
    // a broken pipe instead of by the kill.
    close(fd);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ("old", value(profiles + "/enabled/a.xml", "/Profile/X"));
    // The leftover is neither loaded nor in the way of the next save.
    ConfigStorage::ProfileMap loaded;
    store.loadAllApplications("enabled", loaded);
    // The one entry is a.xml; a.saving lies in the same directory but lacks the suffix.
    EXPECT_EQ(1u, loaded.size());
    // A writer that opens a pipe without a reader blocks, so the pipe has to go before the next
    // save.
    unlink(pipe.c_str());
    EXPECT_EQ(0, store.saveApplicationProfile("a", "enabled", "<Profile><X>new</X></Profile>"));
    EXPECT_EQ("new", value(profiles + "/enabled/a.xml", "/Profile/X"));
}

TEST_F(FileConfigStorageTest, OnlyExactXmlSuffixesAreLoaded) {
    const std::string directory = profiles + "/enabled";
    // The tree is made by hand, one level per call, because names such as A.XML or a.xml.bak have
    // to be placed there directly.
    mkdir(profiles.c_str(), 0755);
    mkdir(directory.c_str(), 0755);
    // Traced: a.xml loads as "a", b.xml as "b" and .xml as the empty name. A.XML fails because
    // case counts, a.xml.bak because the suffix is not at the end, and a because it has none.
    for (const char* file : {"a.xml", "A.XML", "a.xml.bak", "a", ".xml", "b.xml"})
        writeFile(directory + "/" + file, "<Profile/>");
    // A file with the right suffix but broken XML is left out, and the others still load.
    writeFile(directory + "/bad.xml", "<Profile>");
    // The entry already present shows that loading adds to the map and does not clear it first.
    ConfigStorage::ProfileMap loaded{{"kept", "<Old/>"}};
    store.loadAllApplications("enabled", loaded);
    std::vector<std::string> names;
    for (const auto& [name, text] : loaded) names.push_back(name.c_str());
    EXPECT_EQ((std::vector<std::string>{"", "a", "b", "kept"}), names);
    ConfigStorage::ProfileMap none;
    store.loadAllApplications("missing", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(FileConfigStorageTest, TheCleanupAreaKeepsCopiesUntilRemoved) {
    store.init();
    Ref<IApplication> application(new Application());
    application->setName("a");
    application->setProfileGuid("g1");
    application->setAppProfile("<Profile><X>1</X></Profile>");
    // The file name is the application name, a dot, the GUID and ".xml", here a.g1.xml, so copies
    // of one name with different GUIDs do not overwrite each other.
    ASSERT_EQ(0, store.addAppProfileToCleanupDir(application));
    const std::string area = profiles + "/pendingCleanup/default";
    EXPECT_TRUE(fileExists(area + "/a.g1.xml"));
    // The listing reads any entry whose path holds ".xml".
    writeFile(area + "/x.xmlz", "<Profile><X>2</X></Profile>");
    writeFile(area + "/y.txt", "<Profile><X>3</X></Profile>");
    VorMessageBlockVector list;
    ASSERT_EQ(0, store.retrieveAppCleanupList("", list));
    std::vector<std::string> xs;
    for (ACE_Message_Block* block : list) {
        // The terminating zero is counted in the block's length, which is what allows rd_ptr() to
        // be passed as a C string below.
        EXPECT_EQ('\0', block->rd_ptr()[block->length() - 1]);
        ACE_CString x;
        VorXmlQuery().getValue(block->rd_ptr(), "/Profile/X", x);
        xs.push_back(x.c_str());
    }
    // Directory order is not defined, so the values are sorted before they are compared.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), xs);
    ASSERT_EQ(0, store.removeAppProfileFromCleanupDir(application));
    EXPECT_FALSE(fileExists(area + "/a.g1.xml"));
    EXPECT_EQ(lum::PROFILE_DELETE_FAILED, store.removeAppProfileFromCleanupDir(application));
    delete vor::takeLastError();
}

}  // namespace
