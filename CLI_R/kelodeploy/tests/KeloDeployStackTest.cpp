// The deployment command on the single-host stack: the agent starts the real
// repository service from the resource file, the command installs a module
// stored there, and the agent's orderly stop ends the service through
// "kelodeploy shutdown".
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "platform/guard/GuardChecks.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "testing/ScopedEnv.h"
#include "testing/StatusKeepingScript.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using testing_util::ChildProcess;
using testing_util::readFile;
using testing_util::writeFile;

struct ReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};

bool answers(const std::string& url) {
    RepositoryServiceStub::RepositoryService* client = new RepositoryServiceStub::RepositoryService();
    const bool connected = client->connect(url.c_str(), true, 2) == 0;
    client->destroy();
    return connected;
}

TEST(KeloDeployStackTest, InstallsFromTheStacksRepositoryAndStopsItInTheAgentsOrderlyStop) {
    testing_util::TempDir stack;
    const std::string home = stack.path();
    for (const char* folder : {"conf", "logs", "bin"}) ::mkdir(stack.file(folder).c_str(), 0755);
    testing_util::ScopedEnv keloHome("KELO_HOME", home.c_str());
    {
        ChildProcess addUser({KELOGUARD, "add-user", "alice", "2=/A"}, {{"KELO_HOME", home}}, home,
                             stack.file("keloguard.out"));
        addUser.writeInput("pw-alice\n");
        addUser.closeInput();
        ASSERT_EQ(0, addUser.wait()) << readFile(stack.file("keloguard.out"));
    }
    const int agentPort = testing_util::freeLoopbackPort();
    const int baxPort = testing_util::freeLoopbackPort();
    const std::string conf = stack.file("conf/rud_resource.conf");
    // The director's lines name it for the look-ups; -x keeps it from being started.
    writeFile(conf, "AGENT:" + std::to_string(agentPort) + ":localhost:1:4:Linux64:1.0\nLUM_ADMIN:" +
                        std::to_string(testing_util::freeLoopbackPort()) + ":localhost:" + stack.file("bin/lum") +
                        "\nLUM_SDK:" + std::to_string(testing_util::freeLoopbackPort()) + ":localhost\nBAX:" +
                        std::to_string(baxPort) + ":localhost:" + stack.file("bin/bax") + "\n");
    // The service's program, keeping its exit status.
    const std::string status = stack.file("bax.status");
    writeFile(stack.file("bin/bax"), testing_util::statusKeepingScript(BAX_PROGRAM, status));
    ::chmod(stack.file("bin/bax").c_str(), 0755);
    // The command, telling how the agent ran it.
    writeFile(stack.file("bin/kelodeploy"), "#!/bin/sh\necho \"$@\" > \"" + stack.file("kelodeploy.args") +
                                                "\"\nexec \"" + KELODEPLOY_PROGRAM + "\" \"$@\"\n");
    ::chmod(stack.file("bin/kelodeploy").c_str(), 0755);

    // A stop wait far beyond the test's own: bax must end through the stop
    // request, long before the agent would end it itself.
    const int stopWait = 300;
    ChildProcess agent({LOCALAGENT, "-x", "-e", "-c", conf},
                       {{"KELO_HOME", home}, {"KELO_AGENT_STOP_WAIT", std::to_string(stopWait)}}, home,
                       stack.file("agent.out"));
    const std::string url = "127.0.0.1:" + std::to_string(baxPort);
    ASSERT_TRUE(testing_util::eventually([&] { return answers(url); }, 60000)) << readFile(stack.file("agent.out"));

    // A module stored by alice for /A.
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "pw-alice", token));
    const std::string content = stack.file("calc");
    ::mkdir(content.c_str(), 0755);
    writeFile(content + "/deployment.xml", "<Deployment><install><osTypes><osType name=\"all\" "
                                           "startCmd=\"sh -c &quot;echo ok > done&quot;\"/></osTypes></install>"
                                           "</Deployment>");
    ASSERT_EQ(0, std::system(("cd '" + content + "' && tar czf ../calc.tar.gz deployment.xml").c_str()));
    {
        RepositoryServiceStub::RepositoryService* client = new RepositoryServiceStub::RepositoryService();
        ASSERT_EQ(0, client->connect(url.c_str(), true, 0));
        ACE_CString answeredToken, answeredUser, version;
        std::unique_ptr<IVorErrorInfo> error(client->logon(token.c_str(), "/A", answeredToken, answeredUser, 0));
        EXPECT_FALSE(error) << (error ? error->getCode() : 0);
        const std::string bytes = readFile(stack.file("calc.tar.gz"));
        std::unique_ptr<ACE_Message_Block, ReleaseBlock> block(new SyncVorMessageBlock(bytes.size()));
        block->copy(bytes.data(), bytes.size());
        error.reset(client->addModule("calc", "calc.tar.gz", block.get(), 1, version, 0));
        EXPECT_FALSE(error) << (error ? error->getCode() : 0);
        EXPECT_EQ("1", std::string(version.c_str()));
        client->destroy();
    }

    // Its install command's log folder goes in a temporary folder of the stack's.
    ::mkdir(stack.file("tmp").c_str(), 0700);
    ChildProcess download({stack.file("bin/kelodeploy"), "download", "calc", "-v", "1", "-r", "all", "-c", "/A"},
                          {{"KELO_HOME", home}, {"ANK_SERVICE_CREDENTIAL", token}, {"TMPDIR", stack.file("tmp")}},
                          home, stack.file("download.out"));
    ASSERT_EQ(0, download.wait(120000)) << readFile(stack.file("download.out"));
    EXPECT_EQ("ok\n", readFile(stack.file("deploy/A/calc.v1/done")));

    ChildProcess stop({LOCALAGENT, "-slocal", "-c", conf}, {{"KELO_HOME", home}}, home, stack.file("stop.out"));
    EXPECT_EQ(0, stop.wait(60000)) << readFile(stack.file("stop.out"));
    EXPECT_TRUE(testing_util::eventually([&] { return testing_util::fileExists(status); },
                                         (stopWait - 60) * 1000));
    EXPECT_EQ("0\n", readFile(status));
    EXPECT_EQ("shutdown\n", readFile(stack.file("kelodeploy.args")));
    EXPECT_EQ(0, agent.wait(120000)) << readFile(stack.file("agent.out"));
}

}  // namespace
