// The core object's host table, its persisted copy and its installer
// registry, on a service object of the test's own (no listener).
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/repositoryService/bax/storage/PstIndexFile.h"
#include "servers/repositoryService/bax/RepositoryDaemon.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "testing/TempDir.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

typedef RepositoryService S;

std::string text(int32_t id, const std::vector<std::string>& texts = {}) {
    vor::ArgList arguments;
    for (const std::string& t : texts) arguments.push_back(t.c_str());
    return vor::formatMessageArgs(id, arguments).c_str();
}

// Gives the test the table and the loading of ".persist".
class TestService : public RepositoryService {
public:
    explicit TestService(const std::string& root) {
        setStorageRoot(root.c_str());
        loadPersistedState();
    }
    HMElement& record(const char* package, const char* host) { return *hosts_[package][host]; }
    size_t packages() const { return hosts_.size(); }
    bool hasInstaller(const char* package) const { return installers_.count(package) > 0; }
};

class Installer : public IPackageInstaller {
public:
    Installer(bool install, bool initialised) : install_(install), initialised_(initialised) {}
    bool isInstall() const override { return install_; }
    bool isInitialised() const override { return initialised_; }

private:
    bool install_;
    bool initialised_;
};

class HostTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    // The audit records written meanwhile, without their time stamps.
    std::vector<std::string> audits() const {
        std::vector<std::string> out;
        for (const auto& line : audit.lines()) {
            const size_t zoneEnd = line.message.find(' ', 24);
            out.push_back(line.message.substr(zoneEnd + 1));
        }
        return out;
    }

    testing_util::TempDir root;
    testing_util::LogCollector audit{bax::AUDIT_LOGGER, log4cxx::Level::getInfo()};
    TestService service{root.path()};
};

struct UpdateCase {
    const char* name;
    int32_t recordState;  // 0: no record
    bool uninstall;
    int32_t result;
};

void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class UpdateTest : public HostTableTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTest, RecordsRefuseOrTakeTheChange) {
    const UpdateCase& c = GetParam();
    if (c.recordState != 0) {
        service.createHMElement("pkg", "h1", "ann", nullptr, false);
        service.record("pkg", "h1").state = c.recordState;
    }
    EXPECT_EQ(c.result, service.updateHMStatus("pkg", "h1", "bob", S::DOWNLOADING, nullptr, c.uninstall));
    if (c.result == 0) {
        EXPECT_EQ(S::DOWNLOADING, service.record("pkg", "h1").state);
    } else if (c.result == -2) {
        EXPECT_EQ(c.recordState, service.record("pkg", "h1").state);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, UpdateTest,
    ::testing::Values(UpdateCase{"Cancelled", S::CANCELLED, false, -2},
                      UpdateCase{"CancelledUninstall", S::CANCELLED, true, -2},
                      UpdateCase{"InstalledByInstall", S::INSTALLED, false, -2},
                      UpdateCase{"InstalledByUninstall", S::INSTALLED, true, 0},
                      UpdateCase{"UninstalledByUninstall", S::UNINSTALLED, true, -2},
                      UpdateCase{"UninstalledByInstall", S::UNINSTALLED, false, 0},
                      UpdateCase{"Waiting", S::WAITING, false, 0}, UpdateCase{"NoRecord", 0, false, -1}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// A finished state is audited by run and state and reaches ".persist".
TEST_F(HostTableTest, FinishedStatesAreAuditedAndPersisted) {
    service.createHMElement("pkg", "h1", "", nullptr, false);
    service.createHMElement("pkg", "h2", "", nullptr, false);
    service.createHMElement("del", "h3", "", nullptr, true);
    service.createHMElement("del", "h4", "", nullptr, true);
    // 85027, whose text ends with its last argument.
    VorErrorInfo failure(static_cast<int32_t>(0xd0014c23u), "here", "", "", {"a", "b|c", "disk full\n"});
    EXPECT_EQ(0, service.updateHMStatus("pkg", "h1", "ann", S::INSTALLED, nullptr, false));
    EXPECT_EQ(0, service.updateHMStatus("pkg", "h2", "", S::ERROR, &failure, false));
    EXPECT_EQ(0, service.updateHMStatus("del", "h3", "cy", S::UNINSTALLED, nullptr, true));
    EXPECT_EQ(0, service.updateHMStatus("del", "h4", "cy", S::ERROR, &failure, true));
    // The error text ends in the argument's line feed: one is dropped.
    const std::string failed = text(85027, {"a", "b|c", "disk full"});
    EXPECT_EQ((std::vector<std::string>{text(85051, {"ann", "pkg", "h1", "BAXDEPLOY"}),
                                        text(85052, {"-", "pkg", "h2", failed}),
                                        text(85053, {"cy", "del", "h3", "BAXDEPLOY"}),
                                        text(85054, {"cy", "del", "h4", failed})}),
              audits());
    PstIndexFile persisted(root.path().c_str());
    HMHostTable hosts;
    ASSERT_EQ(0, persisted.getServiceEntryByName("pkg", hosts));
    EXPECT_EQ(S::INSTALLED, hosts["h1"]->state);
    EXPECT_EQ(S::ERROR, hosts["h2"]->state);
    // The file keeps one line per package: no line feed, no "|".
    EXPECT_EQ(text(85027, {"a", "b c", "disk full"}), hosts["h2"]->text.c_str());
    EXPECT_EQ(text(85027, {"a", "b|c", "disk full\n"}), service.getHostRecord("pkg", "h2").text.c_str());
}

// A host persisted while ALLOCATING comes back after a restart as ERROR
// with the 85061 text; in memory it stayed ALLOCATING.
TEST_F(HostTableTest, StatusListsFilterTheHostsInNameOrder) {
    const int32_t states[] = {S::ALLOCATING, S::ALLOCATED, S::WAITING, S::DOWNLOADING, S::RUNNING,
                              S::INSTALLED,  S::UNINSTALLED, S::ERROR, S::CANCELLED};
    const char* hosts[] = {"h9", "h8", "h7", "h6", "h5", "h4", "h3", "h2", "h1"};
    for (size_t i = 0; i < 9; ++i) {
        service.createHMElement("pkg", hosts[i], "ann", nullptr, false);
        service.record("pkg", hosts[i]).state = states[i];
    }
    service.record("pkg", "h2").text = "broken";
    const struct {
        int32_t filter;
        const char* listed;
    } cases[] = {
        {0, "h1:CANCELLED h2:ERROR:broken h3:UNINSTALLED h4:INSTALLED h5:RUNNING h6:DOWNLOADING h7:WAITING "
            "h8:ALLOCATED h9:ALLOCATING"},
        {S::ALLOCATING, "h8:ALLOCATED h9:ALLOCATING"},
        {S::DOWNLOADING, "h5:RUNNING h6:DOWNLOADING"},
        {S::INSTALLED, "h3:UNINSTALLED h4:INSTALLED"},
        {S::ALLOCATED, "h8:ALLOCATED"},
        {S::WAITING, "h7:WAITING"},
        {S::ERROR, "h2:ERROR:broken"},
        {42, ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<DplStatusList> list(service.getHMStatus("pkg", c.filter));
        ASSERT_NE(nullptr, list);
        std::string listed;
        for (int32_t i = 0; i < list->getCount(); ++i) {
            const DplStatusEntry* entry = list->getEntry(i);
            listed += std::string(listed.empty() ? "" : " ") + entry->hostName.c_str() + ":" +
                      list->getStateName(i).c_str() + (entry->text.length() ? ":" : "") + entry->text.c_str();
        }
        EXPECT_EQ(c.listed, listed) << "filter " << c.filter;
    }

    testing_util::LogCollector debug("bax.repositoryService", log4cxx::Level::getDebug());
    std::unique_ptr<DplStatusList> none(service.getHMStatus("other", 0));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none->getCount());
    ASSERT_FALSE(debug.lines().empty());
    EXPECT_EQ("No status info for package: other", debug.lines().back().message);
}

TEST_F(HostTableTest, AnAllocatingHostComesBackAsErrorAfterARestart) {
    EXPECT_FALSE(service.createHMElement("pkg", "h1", "ann", nullptr, false));
    EXPECT_EQ(S::ALLOCATING, service.record("pkg", "h1").state);
    TestService restarted(root.path());
    EXPECT_EQ(S::ERROR, restarted.getHostRecord("pkg", "h1").state);
    EXPECT_EQ(text(85061, {"pkg", "h1"}), restarted.getHostRecord("pkg", "h1").text.c_str());
}

TEST_F(HostTableTest, TimedOutHostsBecomeErrorsWithOneAuditRecordEach) {
    TestService quick(root.path());
    quick.init(0, 1, 1);  // to read the words and the time-out
    quick.createHMElement("pkg", "a", "ann", nullptr, false);
    quick.createHMElement("pkg", "b", "ann", nullptr, false);
    quick.createHMElement("pkg", "c", "ann", nullptr, false);
    quick.record("pkg", "b").state = S::WAITING;
    quick.record("pkg", "c").state = S::DOWNLOADING;
    for (const char* host : {"a", "b", "c"}) quick.record("pkg", host).time -= 5;
    quick.setHostStateIfTimeout("pkg", "installation");
    const std::string allocating = text(85058, {"installation", "pkg", "a", "1"});
    const std::string waiting = text(85041, {"installation", "pkg", "b", "1"});
    EXPECT_EQ(S::ERROR, quick.record("pkg", "a").state);
    EXPECT_EQ(allocating, quick.record("pkg", "a").text.c_str());
    EXPECT_EQ(waiting, quick.record("pkg", "b").text.c_str());
    EXPECT_EQ(S::DOWNLOADING, quick.record("pkg", "c").state);
    EXPECT_EQ((std::vector<std::string>{text(85052, {"ann", "pkg", "a", allocating}),
                                        text(85052, {"ann", "pkg", "b", waiting})}),
              audits());
    EXPECT_EQ(nullptr, vor::takeLastError());
    quick.shutdown();
}

TEST_F(HostTableTest, CancelStopsHostsBelowRunningOrFailsWith85050) {
    service.createHMElement("pkg", "a", "ann", nullptr, false);
    service.createHMElement("pkg", "b", "ann", nullptr, false);
    service.record("pkg", "b").state = S::RUNNING;
    EXPECT_EQ(0, service.setCancelStatus("pkg"));
    EXPECT_EQ(S::CANCELLED, service.record("pkg", "a").state);
    EXPECT_EQ(S::RUNNING, service.record("pkg", "b").state);
    EXPECT_EQ((std::vector<std::string>{text(85055, {"ann", "pkg", "BAXDEPLOY"})}), audits());
    // Nothing left below RUNNING, and a package without records.
    for (const char* package : {"pkg", "none"}) {
        EXPECT_EQ(bax::NOTHING_CANCELLED, service.setCancelStatus(package));
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error);
        EXPECT_EQ(vor::ArgList{package}, error->getArguments());
    }
}

TEST_F(HostTableTest, OneInstallerAtATime) {
    EXPECT_EQ(0, service.addPackageInstaller("p1", new Installer(true, false)));
    for (const char* package : {"p1", "p2"}) {
        EXPECT_EQ(bax::INSTALLER_REGISTERED, service.addPackageInstaller(package, new Installer(false, false)));
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error);
        EXPECT_EQ((vor::ArgList{service.installWord(), "p1"}), error->getArguments());
    }
    EXPECT_EQ(bax::INSTALLER_REGISTERED, service.checkPackageInstaller("p1"));
    delete vor::takeLastError();
    EXPECT_EQ(0, service.checkPackageInstaller("p2"));
}

// Kept while a host runs or while not initialised; dropped once every host finished.
TEST_F(HostTableTest, HousekeepingDropsAnInstallerOnceItsHostsFinished) {
    ASSERT_EQ(0, service.addPackageInstaller("pkg", new Installer(true, true)));
    service.createHMElement("pkg", "a", "ann", nullptr, false);
    service.record("pkg", "a").state = S::RUNNING;
    service.cleanupPackageInstallers();
    EXPECT_TRUE(service.hasInstaller("pkg"));
    service.updateHMStatus("pkg", "a", "", S::INSTALLED, nullptr, false);
    service.cleanupPackageInstallers();
    EXPECT_FALSE(service.hasInstaller("pkg"));

    ASSERT_EQ(0, service.addPackageInstaller("fresh", new Installer(true, false)));
    service.cleanupPackageInstallers();
    EXPECT_TRUE(service.hasInstaller("fresh"));
}

// An installer whose destructor waits for its thread, and that thread
// needs the host table (as an installer's deployNextHost does).
class BlockingInstaller : public IPackageInstaller {
public:
    explicit BlockingInstaller(RepositoryService& service)
        : thread_([this, &service] {
              while (!go_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              service.getXRMByStatus("pkg", RepositoryService::ALLOCATED);
          }) {}
    ~BlockingInstaller() override {
        go_ = true;
        thread_.join();
    }
    bool isInstall() const override { return true; }
    bool isInitialised() const override { return true; }

private:
    std::atomic<bool> go_{false};
    std::thread thread_;
};

TEST_F(HostTableTest, DroppingAnInstallerWhoseThreadNeedsTheHostTableCompletes) {
    ASSERT_EQ(0, service.addPackageInstaller("pkg", new BlockingInstaller(service)));
    service.createHMElement("pkg", "a", "ann", nullptr, false);
    service.updateHMStatus("pkg", "a", "", S::INSTALLED, nullptr, false);
    auto done = std::async(std::launch::async, [&] { service.cleanupPackageInstallers(); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the drop deadlocked";
        std::_Exit(1);
    }
    EXPECT_FALSE(service.hasInstaller("pkg"));
}

}  // namespace

namespace {

// BAXDEPLOY_HOST_TIMEOUT unset, "0" or "abc" all reach init as 0: 60 s.
TEST_F(HostTableTest, AHostTimeOutOfZeroMeansSixtySeconds) {
    for (const char* setting : {"0", "abc", "0x10"}) {
        TestService fresh(root.path());
        fresh.init(0, RepositoryDaemon::leadingNumber(setting), 1);
        EXPECT_EQ(60, fresh.getHostTimeout()) << setting;
        fresh.shutdown();
    }
}

}  // namespace
