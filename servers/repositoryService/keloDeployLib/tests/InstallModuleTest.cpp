// The install module on a real folder tree: a package is unpacked, its
// install command run and the marker removed; every failure undoes what
// the add made; removal, keep lists and local verification.
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/InstallModule.h"
#include "servers/repositoryService/keloDeployLib/tests/InstallFixture.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "base/VorException.h"

#include <dirent.h>

#include <memory>
#include <thread>

namespace {

using deployment::InstallModule;
using namespace install_test;

// Builds a descriptor from osType elements. The install section is written even when it is empty,
// so descriptor("", UNINSTALL) describes a module that can only be uninstalled. Without an
// uninstall text that section is left out altogether.
std::string descriptor(const std::string& install, const std::string& uninstall = "") {
    std::string xml = "<Deployment><install><osTypes>" + install + "</osTypes></install>";
    if (!uninstall.empty()) xml += "<uninstall><osTypes>" + uninstall + "</osTypes></uninstall>";
    return xml + "</Deployment>";
}

// The uninstall command of every package here: it leaves a trace outside the module.
const std::string UNINSTALL = R"(<osType name="all" startCmd="sh -c &quot;echo $PWD >> ${KELO_HOME}/uninstalled&quot;"/>)";

// Supplies the packages and the places to look at afterwards. A package starts as a folder under
// sources, becomes an archive in archives and ends up, once added, below deploy in the KELO_HOME
// of the test. Its uninstall command writes to a file outside that module folder, so the trace
// survives the removal of the module.
class InstallModuleTest : public InstallFixture {
protected:
    // The name serves both as the source folder and as the archive's base name. A second call with
    // the same name writes into the same folder, and files left there from the first call get
    // packed again.
    std::string package(const std::string& name, const std::string& install,
                        std::vector<std::pair<std::string, std::string>> files = {}) {
        files.push_back({"deployment.xml", descriptor(install, UNINSTALL)});
        return tarGz(source(name, files), name + ".tar.gz");
    }
    // The name may carry a parent folder, as in "A/calc.v1" for modules added under "/A".
    std::string moduleDir(const std::string& name) const { return home.file("deploy/" + name); }
    // Each uninstall appends its working directory as one line, so comparing with a single line
    // also shows that it ran just once.
    std::string uninstalled() const { return readFile(home.file("uninstalled")); }
};

// The script ends with 3, which counts as success only because the entry lists "0,3".
TEST_F(InstallModuleTest, AnAddUnpacksRunsTheInstallCommandAndLeavesNoMarker) {
    const std::string archive =
        package("calc", R"(<osType name="all" startCmd="sh install.sh" successCodes="0,3" timeout="2"/>)",
                {{"install.sh", "echo installed > installed.txt; exit 3\n"}});
    InstallModule module;
    EXPECT_EQ(0, module.addModule("calc.v1", archive.c_str(), "all", ""));
    EXPECT_EQ("installed\n", readFile(moduleDir("calc.v1/installed.txt")));
    EXPECT_FALSE(fileExists(moduleDir("calc.v1/.lock")));
    // Neither the compressed archive nor the plain tar may remain among the module's files.
    EXPECT_FALSE(fileExists(moduleDir("calc.v1/calc.tar.gz")));
    EXPECT_FALSE(fileExists(moduleDir("calc.v1/calc.tar")));
    EXPECT_NE(std::string::npos, copiedOutput().find("Command started: sh install.sh"));
    // Must come before the removal below, which writes to the same trace file.
    EXPECT_EQ("", uninstalled());
    EXPECT_TRUE(module.isModuleInstalled("calc.v1", ""));

    EXPECT_EQ(0, module.removeModule("calc.v1", "all", ""));
    // The line equals the module's folder, so the uninstall command runs inside it, and therefore
    // before the folder is deleted.
    EXPECT_EQ(moduleDir("calc.v1") + "\n", uninstalled());
    EXPECT_FALSE(isDir(moduleDir("calc.v1")));
}

// The value returned by addModule() and the code of the thread's last error are different
// constants for the same failure, so each row states both. The uninstall runs in all three cases,
// even when the install command never started.
TEST_F(InstallModuleTest, AFailedAddRunsTheUninstallAndDeletesWhatItMade) {
    const struct {
        const char* what;
        std::string osType;
        int32_t result;
        int32_t lastError;  // the thread's last error afterwards, 0 for none
        bool uninstallRan;
    } cases[] = {
        {"exit code outside the success codes", R"(<osType name="all" startCmd="sh -c &quot;exit 5&quot;" successCodes="0,3"/>)",
         deployment::INSTALL_EXIT_CODE, deployment::INSTALL_EXIT_CODE_ERROR, true},
        {"timed out", R"(<osType name="all" startCmd="sleep 30" timeout="1"/>)", deployment::INSTALL_TIMED_OUT,
         deployment::INSTALL_TIMED_OUT_ERROR, true},
        {"not started", R"(<osType name="all" startCmd="no-such-installer"/>)", deployment::INSTALL_NOT_STARTED,
         deployment::INSTALL_NOT_STARTED_ERROR, true},
    };
    for (const auto& c : cases) {
        ::unlink(home.file("uninstalled").c_str());
        InstallModule module;
        EXPECT_EQ(hex(c.result), hex(module.addModule("calc.v2", package("calc", c.osType).c_str(), "all", "")))
            << c.what;
        // The caller owns the error object it takes, hence the unique_ptr. The pointer may be
        // null, which the next line maps to 0.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        EXPECT_EQ(hex(c.lastError), hex(error ? error->getCode() : 0)) << c.what;
        EXPECT_EQ(c.uninstallRan ? moduleDir("calc.v2") + "\n" : "", uninstalled()) << c.what;
        EXPECT_FALSE(isDir(moduleDir("calc.v2"))) << c.what;
        // Clears the source folder, since source() writes into an existing folder without emptying
        // it.
        sh(sources.path(), "rm -rf calc");
    }
}

// The rows fail at different stages. The first three give nothing to unpack, "bad" unpacks but its
// root element is in the wrong letter case, and an empty archive path gets a general failure
// instead of an unpacking one.
TEST_F(InstallModuleTest, WhatCannotBeUnpackedOrReadIsNotInstalled) {
    const std::string empty = source("empty", {});
    // With an empty list of names tar writes a valid archive without entries. tarGz() would not do
    // here, as it packs "." and so stores at least the folder itself.
    sh(empty, "tar czf '" + archives.file("empty.tar.gz") + "' -T /dev/null");
    writeFile(archives.file("calc.rar"), "not an archive");
    const std::string bad = tarGz(source("bad", {{"deployment.xml", "<deployment/>"}}), "bad.tar.gz");
    const struct {
        std::string archive;
        int32_t result;
    } cases[] = {
        {archives.file("empty.tar.gz"), deployment::UNPACK_FAILED},
        {archives.file("calc.rar"), deployment::UNPACK_FAILED},
        {archives.file("missing.tar.gz"), deployment::UNPACK_FAILED},
        {bad, deployment::PARSE_FAILED},
        {"", deployment::GENERAL_FAILURE},
    };
    for (const auto& c : cases) {
        InstallModule module;
        EXPECT_EQ(hex(c.result), hex(module.addModule("app.v1", c.archive.c_str(), "all", ""))) << c.archive;
        // This matters most for "bad", whose files had already been unpacked when the descriptor
        // was refused.
        EXPECT_FALSE(isDir(moduleDir("app.v1"))) << c.archive;
    }
}

TEST_F(InstallModuleTest, AnExistingModuleIsLeftAloneUnlessItsMarkerShowsItUnfinished) {
    const std::string archive =
        package("calc", R"(<osType name="all" startCmd="sh -c &quot;echo new > new.txt&quot;"/>)");
    // A module folder without a marker counts as finished, whatever it holds.
    sh(home.path(), "mkdir -p deploy/A/calc.v1 && echo old > deploy/A/calc.v1/old.txt");
    testing_util::LogCollector errors{"CLI.dpl.download.InstallModule"};
    {
        InstallModule module;
        EXPECT_EQ(hex(deployment::MODULE_DIR_EXISTS), hex(module.addModule("calc.v1", archive.c_str(), "all", "/A")));
        EXPECT_EQ("old\n", readFile(moduleDir("A/calc.v1/old.txt")));
        const std::vector<std::string> lines = errors.messagesAt("ERROR");
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ("Module calc.v1 cannot be installed: its directory " + moduleDir("A/calc.v1") + " exists already.",
                  lines[0]);
    }
    // The marker of an unfinished add: the old module's uninstall runs, then a fresh install.
    writeFile(moduleDir("A/calc.v1/deployment.xml"), descriptor("", UNINSTALL));
    // The marker alone changes the outcome: the same add that was refused above now replaces the
    // folder.
    writeFile(moduleDir("A/calc.v1/.lock"), "");
    InstallModule module;
    EXPECT_EQ(0, module.addModule("calc.v1", archive.c_str(), "all", "/A"));
    // One line means that only the old module was uninstalled. The new package has the same
    // uninstall command, so undoing its install would have added a second line.
    EXPECT_EQ(moduleDir("A/calc.v1") + "\n", uninstalled());
    // The old folder is removed before unpacking; unpacking over it would have left this file
    // behind.
    EXPECT_FALSE(fileExists(moduleDir("A/calc.v1/old.txt")));
    EXPECT_EQ("new\n", readFile(moduleDir("A/calc.v1/new.txt")));
    EXPECT_FALSE(fileExists(moduleDir("A/calc.v1/.lock")));
}

// A module counts as installed when its folder holds something and no marker. The query is not
// read-only: it deletes the folders a.v1 and b.v1, which carry a marker, although a.v1 also holds
// another file.
TEST_F(InstallModuleTest, AnUnfinishedOrEmptyModuleIsNotInstalled) {
    sh(home.path(), "mkdir -p deploy/a.v1 deploy/b.v1 deploy/c.v1 && touch deploy/a.v1/.lock deploy/a.v1/f "
                    "deploy/b.v1/.lock deploy/c.v1/f");
    InstallModule module;
    EXPECT_FALSE(module.isModuleInstalled("a.v1", ""));
    EXPECT_FALSE(module.isModuleInstalled("b.v1", ""));
    EXPECT_TRUE(module.isModuleInstalled("c.v1", ""));
    EXPECT_FALSE(module.isModuleInstalled("none.v1", ""));
    EXPECT_FALSE(isDir(moduleDir("a.v1")));
    EXPECT_FALSE(isDir(moduleDir("b.v1")));
}

// The fixture has set KELO_HOME, so it is taken away here. Adding and removing report different
// codes, while removing all modules succeeds with nothing to do. The archive does not exist
// either, yet the missing root is what gets reported, so it is checked before unpacking.
TEST_F(InstallModuleTest, WithoutAnInstallationRootNothingIsDone) {
    testing_util::ScopedEnv unset("KELO_HOME", nullptr);
    InstallModule module;
    EXPECT_EQ(hex(deployment::NO_MODULE_DIR), hex(module.addModule("calc.v1", "/x/calc.tar.gz", "all", "")));
    EXPECT_EQ(hex(deployment::NO_ROOT_DIR), hex(module.removeModule("calc.v1", "all", "")));
    EXPECT_EQ(0, module.removeAllModules("all", "", nullptr));
}

// An entry protects a module only if name and version both match and it is not flagged as removed.
// app2 is listed with version 0 but lies on disk as v3, so it goes, and so does "tool", which is
// not listed.
TEST_F(InstallModuleTest, RemoveAllKeepsWhatTheListHolds) {
    const struct {
        const char* what;
        bool withList;
        bool removedFlag;
        bool app1Kept;
    } cases[] = {
        {"no list", false, false, false},
        {"app1 version 0 listed", true, false, true},
        {"app1 version 0 listed as removed", true, true, false},
    };
    for (const auto& c : cases) {
        ::unlink(home.file("uninstalled").c_str());
        // Builds the three modules anew for each row, since the row before has deleted some or all
        // of them.
        sh(home.path(), "mkdir -p deploy/A/app1.v0 deploy/A/app2.v3 deploy/A/tool");
        for (const char* module : {"app1.v0", "app2.v3", "tool"})
            writeFile(moduleDir(std::string("A/") + module + "/deployment.xml"), descriptor("", UNINSTALL));
        RepositoryAppList keep;
        keep.addEntry("0", "app1", {}, "/A", "app1.tgz", 1, 0, "u", c.removedFlag);
        keep.addEntry("0", "app2", {}, "/A", "app2.tgz", 1, 0, "u", false);
        InstallModule module;
        EXPECT_EQ(0, module.removeAllModules("all", "/A", c.withList ? &keep : nullptr)) << c.what;
        EXPECT_EQ(c.app1Kept, isDir(moduleDir("A/app1.v0"))) << c.what;
        EXPECT_FALSE(isDir(moduleDir("A/app2.v3"))) << c.what;
        EXPECT_FALSE(isDir(moduleDir("A/tool"))) << c.what;
        // With a list the parent folder stays, even in the last row where no module is left in it.
        // Without a list it is deleted too.
        EXPECT_EQ(c.withList, isDir(moduleDir("A"))) << c.what;
        // Several uninstalls append to the same trace, so the line is searched for and no order is
        // assumed.
        EXPECT_NE(std::string::npos, uninstalled().find(moduleDir("A/app2.v3"))) << c.what;
    }
}

// Four threads verify the same module name from the same archive at once. Sharing one folder for
// unpacking would let them overwrite or delete each other's files; the large file makes it
// likelier that they overlap.
TEST_F(InstallModuleTest, VerificationsUseFoldersOfTheirOwn) {
    const std::string archive = package("calc", R"(<osType name="all" startCmd="sh install.sh"/>)",
                                        {{"big.bin", std::string(3000000, 'x')}});
    // Starting at -1 makes a thread that stored no result fail the check for 0.
    int32_t results[4] = {-1, -1, -1, -1};
    std::vector<std::thread> threads;
    for (int32_t& result : results)
        threads.emplace_back([&result, &archive] {
            InstallModule module;
            ACE_CString used;
            result = module.verifyModule("app1.v0", archive.c_str(), used);
        });
    // Joining comes before the results are read, and it also keeps the archive path, which the
    // threads hold by reference, alive long enough.
    for (std::thread& thread : threads) thread.join();
    for (int32_t result : results) EXPECT_EQ(0, result);
    EXPECT_EQ("", uninstalled()) << "a verification runs no command";
    // TMPDIR points to this folder, so it is where leftovers would lie. It is listed only after
    // all threads have ended, when no verification can still be using its own folder.
    DIR* listing = ::opendir(temp.path().c_str());
    ASSERT_NE(nullptr, listing);
    while (const dirent* entry = ::readdir(listing))
        EXPECT_EQ(std::string::npos, std::string(entry->d_name).find("verify")) << entry->d_name;
    ::closedir(listing);
}

}  // namespace
