// The stand-in service manager with real supervisors and a real service
// program, all under a fresh KELO_SYSCONF.
#include "platform/svcctl/svcctl.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

struct CommandResult {
    int status;
    std::string output;
};

size_t lineCount(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class SvcctlTest : public ::testing::Test {
protected:
    TempDir sysconf;
    TempDir work;
    ScopedEnv sysconfEnv{"KELO_SYSCONF", sysconf.path().c_str()};
    ScopedEnv workEnv{"TEST_SVC_DIR", work.path().c_str()};
    ScopedEnv modeEnv{"TEST_SVC_MODE", "run"};
    std::vector<std::string> created;

    ~SvcctlTest() override
    {
        // Leave no supervisor behind: stop every service, wait for its end.
        for (const std::string& name : created) {
            run({"stop", name});
            eventually([&] { return access((sysconf.path() + "/run/" + name + ".sock").c_str(), F_OK) != 0; }, 30000);
        }
    }

    void create(const std::string& name, const SERVICE_FAILURE_ACTIONS* actions = nullptr)
    {
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr) << SvcGetLastError();
        SC_HANDLE service = CreateService(manager, name.c_str(), ("Test " + name).c_str(), SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, TEST_SERVICE_PATH,
                                          "LocalSystem");
        ASSERT_NE(service, nullptr) << SvcGetLastError();
        if (actions != nullptr) {
            ASSERT_TRUE(ChangeServiceFailureActions(service, *actions));
        }
        created.push_back(name);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }

    CommandResult run(const std::vector<std::string>& args)
    {
        std::string out = work.file("svcctl.out");
        std::vector<std::string> argv{SVCCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, {}, "", out);
        int status = child.wait(60000);
        return {status, readFile(out)};
    }

    std::string state(const std::string& name)
    {
        CommandResult r = run({"query", name});
        return r.status == 0 ? r.output : "failed: " + r.output;
    }

    bool reaches(const std::string& name, const std::string& stateName)
    {
        return eventually([&] { return state(name) == name + " " + stateName + "\n"; }, 30000);
    }
};

TEST_F(SvcctlTest, LifecycleThroughTheCommand)
{
    create("alpha");
    EXPECT_EQ(state("alpha"), "alpha STOPPED\n");

    // Start answers once the supervisor is up; the service reports running
    // only when it is told to go.
    CommandResult started = run({"start", "alpha"});
    ASSERT_EQ(started.status, 0) << started.output;
    EXPECT_TRUE(reaches("alpha", "START_PENDING"));
    testing_util::writeFile(work.file("go"), "");
    EXPECT_TRUE(reaches("alpha", "RUNNING"));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;
    } cases[] = {
        {{"start", "alpha"}, 1, "1056: An instance of the service is already running.\n"},
        {{"query", "nosuch"}, 1, "1060: The specified service does not exist as an installed service.\n"},
        {{"start", "nosuch"}, 1, "1060: The specified service does not exist as an installed service.\n"},
        {{"bogus", "alpha"}, 2, "svcctl: unknown command bogus\nUsage: svcctl query|start|stop|config|disable|enable <name>\n"},
        {{"-x", "alpha"}, 2, "svcctl: unknown option -x\nUsage: svcctl query|start|stop|config|disable|enable <name>\n"},
        {{"query"}, 2, "svcctl: it takes a command and a service name\nUsage: svcctl query|start|stop|config|disable|enable <name>\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.output, c.output) << c.args[0] << " " << c.args.back();
    }

    // The stop control reaches the service's handler, which then reports stopped.
    ASSERT_EQ(run({"stop", "alpha"}).status, 0);
    EXPECT_TRUE(reaches("alpha", "STOPPED"));
    EXPECT_EQ(readFile(work.file("controls")), "1\n");
    EXPECT_EQ(lineCount(readFile(work.file("starts"))), 1u);

    CommandResult again = run({"stop", "alpha"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "1062: The service has not been started.\n");
}

TEST_F(SvcctlTest, DisabledServiceDoesNotStartUntilEnabled)
{
    create("beta");
    ASSERT_EQ(run({"disable", "beta"}).status, 0);
    CommandResult r = run({"start", "beta"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.substr(0, 6), "1058: ");
    EXPECT_EQ(state("beta"), "beta STOPPED\n");
    EXPECT_NE(run({"config", "beta"}).output.find("Start: 4 DISABLED\n"), std::string::npos);

    ASSERT_EQ(run({"enable", "beta"}).status, 0);
    testing_util::writeFile(work.file("go"), "");
    ASSERT_EQ(run({"start", "beta"}).status, 0);
    EXPECT_TRUE(reaches("beta", "RUNNING"));
}

TEST_F(SvcctlTest, RecordHoldsTheConfiguration)
{
    SERVICE_FAILURE_ACTIONS actions;
    actions.dwResetPeriod = 5;
    actions.actions = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}, {SC_ACTION_NONE, 0}};
    create("gamma", &actions);
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenService(manager, "gamma", SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(ChangeServiceDescription(service, "A test service"));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    CommandResult r = run({"config", "gamma"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.output, std::string("gamma\nDisplayName: Test gamma\nImagePath: ") + TEST_SERVICE_PATH +
                            "\nStart: 3 DEMAND_START\nType: 0x10\nObjectName: LocalSystem\n"
                            "Description: A test service\nFailureResetPeriod: 5\n"
                            "FailureAction: RESTART 5000\nFailureAction: RESTART 60000\nFailureAction: NONE 0\n");

    // Creating it twice fails; deleting removes the record.
    manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    EXPECT_EQ(CreateService(manager, "gamma", "x", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                            SERVICE_DEMAND_START, TEST_SERVICE_PATH, nullptr),
              nullptr);
    EXPECT_EQ(SvcGetLastError(), SVC_ERROR_SERVICE_EXISTS);
    service = OpenService(manager, "gamma", SVC_DELETE);
    ASSERT_TRUE(DeleteService(service));
    CloseServiceHandle(service);
    EXPECT_EQ(OpenService(manager, "gamma", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(SvcGetLastError(), SVC_ERROR_SERVICE_DOES_NOT_EXIST);
    CloseServiceHandle(manager);
    created.clear();
}

TEST_F(SvcctlTest, ManagerOfAnotherHostCannotBeReached)
{
    char self[HOST_NAME_MAX + 1] = {};
    gethostname(self, sizeof(self) - 1);
    struct Case {
        const char* machine;
        uint32_t error;
    } cases[] = {{nullptr, 0}, {"", 0}, {self, 0}, {"localhost", 0}, {"127.0.0.1", 0},
                 {"other-host.example", SVC_ERROR_RPC_S_SERVER_UNAVAILABLE},
                 {"192.0.2.7", SVC_ERROR_RPC_S_SERVER_UNAVAILABLE}};
    for (const Case& c : cases) {
        SvcSetLastError(0);
        SC_HANDLE manager = OpenSCManager(c.machine, nullptr, SC_MANAGER_CONNECT);
        EXPECT_EQ(manager == nullptr, c.error != 0) << (c.machine ? c.machine : "(null)");
        EXPECT_EQ(SvcGetLastError(), c.error) << (c.machine ? c.machine : "(null)");
        if (manager)
            CloseServiceHandle(manager);
    }
}

TEST_F(SvcctlTest, ReadOnlyRecordsDenyChanges)
{
    create("delta");
    std::string registry = sysconf.path() + "/registry";
    ASSERT_EQ(chmod((registry + "/SYSTEM/CurrentControlSet/Services").c_str(), 0555), 0);
    ASSERT_EQ(chmod((registry + "/SYSTEM/CurrentControlSet/Services/delta").c_str(), 0555), 0);

    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(SvcGetLastError(), SVC_ERROR_ACCESS_DENIED);
    manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CreateService(manager, "epsilon", "x", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                            SERVICE_DEMAND_START, TEST_SERVICE_PATH, nullptr),
              nullptr);
    EXPECT_EQ(SvcGetLastError(), SVC_ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenService(manager, "delta", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(SvcGetLastError(), SVC_ERROR_ACCESS_DENIED);
    CloseServiceHandle(manager);
    EXPECT_EQ(run({"disable", "delta"}).output.substr(0, 3), "5: ");
    // Reading still works.
    EXPECT_EQ(state("delta"), "delta STOPPED\n");

    chmod((registry + "/SYSTEM/CurrentControlSet/Services").c_str(), 0755);
    chmod((registry + "/SYSTEM/CurrentControlSet/Services/delta").c_str(), 0755);
    // A read-only run folder denies starting.
    mkdir((sysconf.path() + "/run").c_str(), 0555);
    chmod((sysconf.path() + "/run").c_str(), 0555);
    EXPECT_EQ(run({"start", "delta"}).output.substr(0, 3), "5: ");
    chmod((sysconf.path() + "/run").c_str(), 0755);
}

TEST_F(SvcctlTest, ServiceEndingWithoutReportingStoppedIsRestartedAfterEachDelay)
{
    ScopedEnv crash("TEST_SVC_MODE", "crash");
    SERVICE_FAILURE_ACTIONS actions;
    actions.dwResetPeriod = 60;
    actions.actions = {{SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 1000}, {SC_ACTION_NONE, 0}};
    create("zeta", &actions);
    ASSERT_EQ(run({"start", "zeta"}).status, 0);
    // Two restarts, then the third action (none) ends supervision.
    EXPECT_TRUE(eventually([&] { return lineCount(readFile(work.file("starts"))) == 3; }, 30000));
    EXPECT_TRUE(eventually([&] { return access((sysconf.path() + "/run/zeta.sock").c_str(), F_OK) != 0; }, 30000));
    EXPECT_EQ(state("zeta"), "zeta STOPPED\n");
    EXPECT_EQ(lineCount(readFile(work.file("starts"))), 3u);
}

TEST_F(SvcctlTest, DispatcherOutsideTheManagerFails)
{
    std::string out = work.file("direct.out");
    ChildProcess direct({TEST_SERVICE_PATH}, {{"PLAT_SVC_FD", ""}}, "", out);
    EXPECT_EQ(direct.wait(30000), 10);
    EXPECT_EQ(readFile(out), "dispatcher failed 1063\n");
}

}  // namespace
