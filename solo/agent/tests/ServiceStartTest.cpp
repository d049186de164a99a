// "-w": the agent starts the stack's service through the stand-in service
// manager, with a small test service in place of keloservice.
#include "solo/agent/tests/AgentStack.h"

#include "testing/ScopedEnv.h"
#include "platform/svcctl/svcctl.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace agent_test;

class ServiceStartTest : public AgentStackTest {
protected:
    TempDir sysconf;
    TempDir serviceDir;
    testing_util::ScopedEnv sysconfEnv{"KELO_SYSCONF", sysconf.path().c_str()};
    std::map<std::string, std::string> env{{"KELO_SYSCONF", sysconf.path()}, {"TEST_SVC_DIR", serviceDir.path()}};

    void install()
    {
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr);
        SC_HANDLE service = CreateService(manager, "keloservice.4.0.0", "Test", SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, TEST_SERVICE_PATH, nullptr);
        ASSERT_NE(service, nullptr);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        writeFile(serviceDir.file("go"), "");  // the test service reports running at once
    }

    ~ServiceStartTest() override
    {
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (SC_HANDLE service = manager ? OpenService(manager, "keloservice.4.0.0", SERVICE_STOP) : nullptr) {
            SERVICE_STATUS status;
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            CloseServiceHandle(service);
        }
        if (manager)
            CloseServiceHandle(manager);
        eventually([&] { return !fileExists(sysconf.path() + "/run/keloservice.4.0.0.sock"); }, 30000);
    }
};

TEST_F(ServiceStartTest, StartsTheInstalledServiceOrReportsItAlreadyRuns)
{
    writeConf("");
    install();
    EXPECT_EQ(runTool({"-w", "0", "-c", conf}, env), 0) << readFile(errors);
    EXPECT_EQ(readFile(output), text(70067) + "\n");
    EXPECT_EQ(readFile(serviceDir.file("starts")).empty(), false);

    EXPECT_EQ(runTool({"-w", "3", "-c", conf}, env), 0) << readFile(errors);
    EXPECT_EQ(readFile(output), text(70068) + "\n");
}

TEST_F(ServiceStartTest, ServiceThatEndsAtOnceFails)
{
    writeConf("");
    install();
    env["TEST_SVC_MODE"] = "crash";
    EXPECT_EQ(runTool({"-w", "0", "-c", conf}, env), 255);
    EXPECT_EQ(readFile(errors), text(70069) + "\n");
}

TEST_F(ServiceStartTest, WithoutTheServiceTheAgentRunsItself)
{
    writeConf("");
    startServingAgent({"-x", "-q", "-e", "-w", "0"}, env);
    EXPECT_FALSE(fileExists(sysconf.path() + "/run/keloservice.4.0.0.sock"));
}

}  // namespace
