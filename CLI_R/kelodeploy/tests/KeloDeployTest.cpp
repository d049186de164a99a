// The deployment command as the instance manager and the agent run it:
// against no repository service, and against a real bax that holds the
// module it installs on this host.
#include "BaxStack.h"
#include "ChildProcess.h"
#include "FreePort.h"
#include "GuardChecks.h"
#include "GuardUsers.h"
#include "RepositoryServiceStub.h"
#include "SyncVorMessageBlock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

using namespace bax_test;
using testing_util::writeFile;

struct DeployRun {
    int status;
    std::string errors;
};

// kelodeploy with the words; its standard error is kept.
DeployRun runDeploy(const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
    TempDir folder;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRORS\"", KELODEPLOY_PROGRAM};
    argv.insert(argv.end(), words.begin(), words.end());
    std::map<std::string, std::string> all = env;
    all["ERRORS"] = folder.file("err");
    testing_util::ChildProcess program(argv, all, folder.path(), folder.file("out"));
    const int status = program.wait(120000);
    return {status, readFile(folder.file("err"))};
}

bool isDir(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(KeloDeployAloneTest, RefusedRunsSayWhyAndExitOne) {
    testing_util::FakeRud rud;
    TempDir home;
    const int idle = testing_util::freeLoopbackPort();
    const struct {
        std::vector<std::string> words;
        std::string script;  // the rud_locate answer, empty for none
        std::string said;
    } cases[] = {
        {{}, "", "usage: kelodeploy shutdown"},
        {{"frobnicate"}, "", "unknown command frobnicate"},
        {{"download", "calc", "-v", "1"}, "", "usage: kelodeploy"},
        {{"shutdown"}, "", "BAX_DEPLOY is not registered"},
        {{"shutdown"}, "default rud_locate 1 0 text=127.0.0.1:" + std::to_string(idle), "does not answer"},
        {{"download", "calc", "-v", "1", "-r", "all"}, "default rud_locate 1 0 text=127.0.0.1:" + std::to_string(idle),
         "does not answer"},
    };
    for (const auto& c : cases) {
        if (!c.script.empty()) rud.script(c.script);
        const DeployRun ran = runDeploy(c.words, {{"KELO_HOME", home.path()}});
        EXPECT_EQ(1, ran.status) << c.said;
        EXPECT_NE(std::string::npos, ran.errors.find(c.said)) << ran.errors;
    }
    EXPECT_FALSE(isDir(home.file("deploy/calc.v1")));
}

struct ReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};

class KeloDeployTest : public BaxStackTest {
protected:
    void SetUp() override {
        BaxStackTest::SetUp();
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home, "alice", "pw-alice"));
        rud.script("roles alice 2:/A");
        ::mkdir(store.c_str(), 0700);
        const int port = testing_util::freeLoopbackPort();
        url = "127.0.0.1:" + std::to_string(port);
        start({"-p", std::to_string(port), "-d", store});
        ASSERT_TRUE(waitStarted()) << readFile(errors);
        rud.script("default rud_locate 1 0 text=" + url);
        ASSERT_EQ(0, guard::makeToken("alice", "pw-alice", token));
    }
    void TearDown() override {
        if (bax && testing_util::processRuns(bax->pid())) {
            EXPECT_EQ(0, stop());
        }
    }
    // Stores the module as alice in /A; its version.
    std::string upload(const std::string& module, const std::string& archive) {
        RepositoryServiceStub::RepositoryService* client = new RepositoryServiceStub::RepositoryService();
        EXPECT_EQ(0, client->connect(url.c_str(), true, 0));
        ACE_CString answeredToken, answeredUser, version;
        std::unique_ptr<IVorErrorInfo> error(client->logon(token.c_str(), "/A", answeredToken, answeredUser, 0));
        EXPECT_FALSE(error);
        const std::string bytes = readFile(archive);
        std::unique_ptr<ACE_Message_Block, ReleaseBlock> block(new SyncVorMessageBlock(bytes.size()));
        block->copy(bytes.data(), bytes.size());
        error.reset(client->addModule(module.c_str(), archive.substr(archive.rfind('/') + 1).c_str(), block.get(), 1,
                                      version, 0));
        EXPECT_FALSE(error) << (error ? error->getCode() : 0);
        client->destroy();
        return version.c_str();
    }
    // A gzipped tar holding the descriptor with this install command and an install script.
    std::string package(const std::string& name, const std::string& installCommand) {
        const std::string folder = files.file(name);
        ::mkdir(folder.c_str(), 0755);
        writeFile(folder + "/deployment.xml", "<Deployment><install><osTypes><osType name=\"all\" startCmd=\"" +
                                                  installCommand + "\" successCodes=\"0\"/></osTypes></install></Deployment>");
        writeFile(folder + "/install.sh", "echo installed > installed.txt\n");
        const std::string archive = files.file(name + ".tar.gz");
        EXPECT_EQ(0, std::system(("cd '" + folder + "' && tar czf '" + archive + "' .").c_str()));
        return archive;
    }
    std::map<std::string, std::string> env(const std::string& credential) const {
        return {{"KELO_HOME", home}, {"ANK_SERVICE_CREDENTIAL", credential}, {"TMPDIR", files.path()}};
    }

    std::string store = stack.file("store");
    std::string url;
    std::string token;
    TempDir files;
};

TEST_F(KeloDeployTest, ADownloadInstallsTheModuleOnThisHost) {
    ASSERT_EQ("1", upload("calc", package("calc", "sh install.sh")));
    const std::vector<std::string> words = {"download", "calc", "-v", "1", "-r", "all", "-c", "/A"};
    DeployRun ran = runDeploy(words, env(token));
    ASSERT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ("installed\n", readFile(home + "/deploy/A/calc.v1/installed.txt"));
    EXPECT_FALSE(testing_util::fileExists(home + "/deploy/A/calc.v1/.lock"));
    EXPECT_TRUE(testing_util::fileExists(home + "/deploy/.deploy.mutex"));

    // Installed already: nothing is fetched again.
    ::unlink((home + "/deploy/A/calc.v1/installed.txt").c_str());
    ran = runDeploy(words, env("not-a-token"));
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_FALSE(testing_util::fileExists(home + "/deploy/A/calc.v1/installed.txt"));
}

TEST_F(KeloDeployTest, FailuresGiveTheirStatus) {
    ASSERT_EQ("1", upload("bad", package("bad", "sh -c &quot;exit 7&quot;")));
    const struct {
        const char* what;
        std::vector<std::string> words;
        std::string credential;
        int status;
        std::string said;
    } cases[] = {
        {"an unknown module", {"download", "calc", "-v", "1", "-r", "all", "-c", "/A"}, token, 1, "cannot be had"},
        {"a refused log-on", {"download", "bad", "-v", "1", "-r", "all", "-c", "/A"}, "not-a-token", 1,
         "log-on was refused"},
        {"an install command that fails", {"download", "bad", "-v", "1", "-r", "all", "-c", "/A"}, token, 254,
         "0xc701540c"},
    };
    for (const auto& c : cases) {
        const DeployRun ran = runDeploy(c.words, env(c.credential));
        EXPECT_EQ(c.status, ran.status) << c.what;
        EXPECT_NE(std::string::npos, ran.errors.find(c.said)) << c.what << ": " << ran.errors;
        EXPECT_FALSE(isDir(home + "/deploy/A/" + c.words[1] + ".v1")) << c.what;
    }
}

TEST_F(KeloDeployTest, ShutdownStopsTheRepositoryService) {
    const DeployRun ran = runDeploy({"shutdown"}, env(""));
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ(0, bax->wait(60000));
}

}  // namespace
