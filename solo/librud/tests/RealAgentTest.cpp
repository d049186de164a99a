// A container started, asked after and ended through librud and the real
// local agent.
#include "solo/librud/rud.h"

#include "solo/agent/tests/AgentClient.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::processRuns;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

int ignoreGrant(rud_allocreply*) { return 0; }

TEST(RealAgentTest, AContainerStartedThroughTheAgentRunsItsStateIsKnownAndItsSignalEndsIt) {
    TempDir home;
    ASSERT_EQ(0, mkdir(home.file("conf").c_str(), 0700));
    ASSERT_EQ(0, mkdir(home.file("logs").c_str(), 0700));
    const int port = testing_util::freeLoopbackPort();
    writeFile(home.file("conf/rud_resource.conf"), "AGENT:" + std::to_string(port) + ":127.0.0.1:1:4:Linux64:1.0\n");
    // The container: records its process id, then runs until it is ended.
    const std::string container = home.file("container.sh");
    writeFile(container, "#!/bin/sh\necho $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\nexec sleep 300\n");
    chmod(container.c_str(), 0755);
    const std::string pidFile = home.file("container.pid");

    ChildProcess agent({LOCALAGENT, "-x", "-q", "-e", "-c", home.file("conf/rud_resource.conf")},
                       {{"KELO_HOME", home.path()}}, "", home.file("agent.out"));
    ASSERT_TRUE(agent_test::waitForListener(port, agent.pid())) << readFile(home.file("agent.out"));

    testing_util::ScopedEnv keloHome("KELO_HOME", home.path().c_str());
    rud_handle* handle = rud_open(nullptr);
    rud_callbacks callbacks = {&ignoreGrant, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    rud_registration registration = {const_cast<char*>("ORK_real_agent"), nullptr, &callbacks, 4, 0};
    ASSERT_EQ(0, rud_register(handle, &registration, nullptr, nullptr));
    rud_alloc_request request = {};
    request.consumer = const_cast<char*>("app1");
    request.maximum = 1;
    char* allocId = nullptr;
    ASSERT_EQ(0, rud_alloc(handle, &request, &allocId));

    rud_containerSpec* spec = rud_create_containerSpec();
    spec->command = strdup((container + " " + pidFile).c_str());
    rud_container_request start = {allocId, const_cast<char*>("127.0.0.1"), const_cast<char*>("container_name"), spec,
                                   0};
    char* containerId = nullptr;
    ASSERT_EQ(0, rud_startcontainer(handle, &start, &containerId)) << rud_strerror(*__rud_errno_location());
    ASSERT_TRUE(eventually([&] { return !readFile(pidFile).empty(); }));
    const int pid = std::stoi(readFile(pidFile));
    EXPECT_TRUE(processRuns(pid));
    int32_t ended = -1, exitStatus = -1;
    EXPECT_EQ(0, rud_containerstate(handle, containerId, &ended, &exitStatus));
    EXPECT_EQ(0, ended);

    // A container whose program ends on its own: its agent keeps the status. It waits for
    // a file the test makes once the start is answered, since a program that has already
    // ended when the agent looks right after the spawn is refused.
    const std::string exiting = home.file("exit3.sh");
    const std::string release = home.file("release");
    writeFile(exiting, "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.02; done\nexit 3\n");
    chmod(exiting.c_str(), 0755);
    rud_containerSpec* exitingSpec = rud_create_containerSpec();
    exitingSpec->command = strdup((exiting + " " + release).c_str());
    rud_container_request startExiting = {allocId, const_cast<char*>("127.0.0.1"), const_cast<char*>("exiting"),
                                          exitingSpec, 0};
    char* exitingId = nullptr;
    ASSERT_EQ(0, rud_startcontainer(handle, &startExiting, &exitingId)) << rud_strerror(*__rud_errno_location());
    writeFile(release, "");
    EXPECT_TRUE(eventually([&] { return rud_containerstate(handle, exitingId, &ended, &exitStatus) == 0 && ended; }));
    EXPECT_EQ(1, ended);
    EXPECT_EQ(3, exitStatus);
    // An id the library does not know, and missing arguments.
    EXPECT_EQ(-1, rud_containerstate(handle, "no-such-container", &ended, &exitStatus));
    EXPECT_EQ(-1, rud_containerstate(handle, exitingId, nullptr, &exitStatus));
    rud_free_containerId(exitingId);
    rud_free_containerSpec(exitingSpec);

    rud_signal_request signal = {containerId, SIGTERM, 0};
    EXPECT_EQ(0, rud_signalcontainer(handle, &signal)) << rud_strerror(*__rud_errno_location());
    EXPECT_TRUE(eventually([&] { return !processRuns(pid); }));

    EXPECT_EQ(0, rud_unregister(handle));
    rud_close(handle);
    rud_free_containerId(containerId);
    rud_free_containerSpec(spec);
    rud_free_string(&allocId);
}

}  // namespace
