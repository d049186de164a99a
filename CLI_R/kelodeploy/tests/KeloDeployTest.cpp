// The deployment command as the instance manager and the agent run it:
// against no repository service, and against a real bax that holds the
// module it installs on this host.
#include "servers/repositoryService/bax/tests/BaxStack.h"
#include "testing/AdminSoapStub.h"
#include "testing/ChildProcess.h"
#include "testing/FreePort.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "common/memory/SyncVorMessageBlock.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <sstream>

namespace {

using namespace bax_test;
using testing_util::writeFile;

struct DeployRun {
    int status;
    std::string errors;
    std::string output;
};

// kelodeploy with the words; its standard output and error are kept. A
// home of its own: no saved log-on of the user's is found.
DeployRun runDeploy(const std::vector<std::string>& words, const std::map<std::string, std::string>& env) {
    TempDir folder;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRORS\" </dev/null", KELODEPLOY_PROGRAM};
    argv.insert(argv.end(), words.begin(), words.end());
    // A temporary folder of the run's own unless the test gives one: the
    // install command's log folder goes there, not in the suite's.
    std::map<std::string, std::string> all = {
        {"HOME", folder.path()}, {"ANKCC_FILE", folder.file("secankcc")}, {"TMPDIR", folder.path()}};
    for (const auto& entry : env) all[entry.first] = entry.second;
    all["ERRORS"] = folder.file("err");
    testing_util::ChildProcess program(argv, all, folder.path(), folder.file("out"));
    const int status = program.wait(120000);
    return {status, readFile(folder.file("err")), readFile(folder.file("out"))};
}

// The exit status of a failure by the tools' rule: the message id's low 8 bits.
int statusOf(uint32_t code) { return static_cast<int>(code & 0xff); }

bool isDir(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(KeloDeployAloneTest, HelpListsEverySubCommand) {
    const DeployRun ran = runDeploy({"-h"}, {});
    EXPECT_EQ(0, ran.status) << ran.errors;
    for (const char* form : {"kelodeploy add <package> -f <package file> -c <consumer id>",
                             "kelodeploy list [-c <consumer id>]", "kelodeploy remove <package> -c <consumer id>",
                             "kelodeploy link <package> -a <application> -c <consumer id>",
                             "kelodeploy verify -f <package file>", "kelodeploy shutdown", "kelodeploy download <name>",
                             "[-u <user>] [-x <password>]"})
        EXPECT_NE(std::string::npos, ran.output.find(form)) << form << "\n" << ran.output;
    EXPECT_EQ("", ran.errors);
}

TEST(KeloDeployAloneTest, PackageCommandsWithoutARepositorySayWhy) {
    testing_util::FakeRud rud;
    TempDir home;
    const int idle = testing_util::freeLoopbackPort();
    const struct {
        const char* what;
        std::string script;  // the rud_locate answer, empty for none
        std::vector<std::string> words;
        int status;
        std::string said;
    } cases[] = {
        {"no repository registered", "", {"list", "-u", "alice", "-x", "pw"}, statusOf(0x90014c1d),
         "BAX_DEPLOY is not registered"},
        {"nobody listening", "default rud_locate 1 0 text=127.0.0.1:" + std::to_string(idle),
         {"add", "calc", "-f", home.file("calc.tar.gz"), "-c", "/A", "-u", "alice", "-x", "pw"}, statusOf(0x90014c1d),
         "0x90014c1d The request to the repository service at 127.0.0.1:" + std::to_string(idle)},
        {"a usage error", "", {"add", "calc", "-c", "/A"}, 1, "add needs -f <package file>"},
        {"verify: not a package", "", {"verify", "-f", home.file("notes.txt")}, statusOf(0x90014c4b), "0x90014c4b"},
        {"verify: no such file", "", {"verify", "-f", home.file("missing.tar.gz")}, -2, "missing.tar.gz"},
    };
    writeFile(home.file("notes.txt"), "not a package\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.script.empty()) rud.script(c.script);
        const DeployRun ran = runDeploy(c.words, {{"KELO_HOME", home.path()}});
        if (c.status >= 0)
            EXPECT_EQ(c.status, ran.status) << ran.errors;
        else
            EXPECT_NE(0, ran.status) << ran.errors;
        EXPECT_NE(std::string::npos, ran.errors.find(c.said)) << ran.errors;
        EXPECT_EQ("", ran.output);
    }
}

// The names in the folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    if (dir) ::closedir(dir);
    return names;
}

// A run that logs nothing (the usual one) leaves no log file of its own;
// one that logs keeps its file.
TEST(KeloDeployAloneTest, ARunThatLogsNothingLeavesNoLogFile) {
    testing_util::FakeRud rud;
    TempDir home;
    ASSERT_EQ(0, ::mkdir(home.file("logs").c_str(), 0700));
    const std::string folder = home.file("package");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    writeFile(folder + "/deployment.xml", "<Deployment><install><osTypes><osType name=\"all\" startCmd=\"sh i.sh\" "
                                          "successCodes=\"0\"/></osTypes></install></Deployment>");
    writeFile(folder + "/i.sh", "true\n");
    ASSERT_EQ(0, std::system(("cd '" + folder + "' && tar czf '" + home.file("calc.tar.gz") + "' .").c_str()));
    writeFile(home.file("notes.txt"), "not a package\n");
    for (const char* file : {"calc.tar.gz", "notes.txt"}) {
        SCOPED_TRACE(file);
        runDeploy({"verify", "-f", home.file(file)}, {{"KELO_HOME", home.path()}});
        EXPECT_EQ(std::vector<std::string>{}, namesIn(home.file("logs")));
    }
    // A repository nobody answers at: the failure is logged.
    rud.script("default rud_locate 1 0 text=127.0.0.1:" + std::to_string(testing_util::freeLoopbackPort()));
    const DeployRun failed = runDeploy({"list", "-u", "alice", "-x", "pw"}, {{"KELO_HOME", home.path()}});
    EXPECT_NE(0, failed.status) << failed.errors;
    const std::vector<std::string> kept = namesIn(home.file("logs"));
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(std::string::npos, readFile(home.file("logs/" + kept[0])).find("ERROR")) << kept[0];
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
        {{}, "", "usage: kelodeploy add"},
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

TEST_F(KeloDeployTest, AUsersPackageIsAddedListedLinkedAndRemoved) {
    const std::string archive = package("calc", "sh install.sh");
    const std::vector<std::string> logon = {"-u", "alice", "-x", "pw-alice"};
    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.end(), logon.begin(), logon.end());
        return runDeploy(words, env(""));
    };
    DeployRun ran = runDeploy({"verify", "-f", archive}, env(""));
    EXPECT_EQ(0, ran.status) << ran.errors;
    // The library shows the unpacking steps it runs, then the verdict.
    EXPECT_NE(std::string::npos, ran.output.find("tar -xf \"calc.tar\"\nThe package file " + archive +
                                                 " is a valid package.\n"))
        << ran.output;

    ran = run({"add", "calc", "-f", archive, "-c", "/A"});
    ASSERT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ("Package calc added for consumer /A: version 1.\n", ran.output);
    ran = run({"add", "calc", "-f", archive, "-c", "/A"});
    ASSERT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ("Package calc added for consumer /A: version 2.\n", ran.output);

    ran = run({"link", "calc", "-a", "Calculator", "-c", "/A"});
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ("Package calc linked to application Calculator.\n", ran.output);

    // The director's answer: Calculator registered on version 1, Other on
    // packages of its own (the one name escaped as the director writes it).
    testing_util::AdminSoapStub director;
    rud.script("default rud_locate:LUM_ADMIN 1 0 text=" + director.hostPort());
    const auto item = [](const std::string& name, const std::string& stamps) {
        const std::string profile = "<Profile><Consumer applicationName=\"" + name + "\" consumerId=\"/A\"/>" +
                                    stamps + "</Profile>" + std::string(1, '\0');
        return "<item><appName>" + name + "</appName><consumer>/A</consumer><profileData>" +
               testing_util::encodeBase64(profile) + "</profileData></item>";
    };
    const std::string answer =
        "<kelo:lumViewAppResponse><appAttrVector>" +
        item("Calculator", "<PackageVersion packageName=\"calc\" version=\"1\"></PackageVersion>\n") +
        item("Other", "<PackageVersion packageName=\"a&amp;b\" version=\"3\"></PackageVersion>\n") +
        "</appAttrVector></kelo:lumViewAppResponse>";
    director.answer(answer);
    ran = run({"list", "-c", "/A"});
    ASSERT_EQ(0, ran.status) << ran.errors;
    std::istringstream lines(ran.output);
    std::string header, row, more;
    std::getline(lines, header);
    std::getline(lines, row);
    EXPECT_FALSE(std::getline(lines, more)) << ran.output;
    EXPECT_EQ(0u, header.find("CONSUMER  PACKAGE  VERSION  FILE")) << ran.output;
    std::istringstream fields(row);
    std::string consumer, name, version, file, size, day, time, applications, inUse;
    ASSERT_TRUE(fields >> consumer >> name >> version >> file >> size >> day >> time >> applications >> inUse) << row;
    EXPECT_EQ("/A|calc|2|calc.tar.gz|" + std::to_string(readFile(archive).size()) + "|Calculator|Calculator:1",
              consumer + "|" + name + "|" + version + "|" + file + "|" + size + "|" + applications + "|" + inUse);
    EXPECT_EQ("Application Calculator uses version 1 of package calc, which the repository no longer keeps (it "
              "keeps version 2; register the application again to use it).\n"
              "Application Other uses version 3 of package a&b, which the repository no longer keeps.\n"
              "The repository keeps only the last version added of each package: older versions are not kept.\n",
              ran.errors);
    ASSERT_TRUE(director.waitForRequests(1));
    EXPECT_EQ("/A", testing_util::xmlElementText(director.requests().back().body, "consumerId"));

    // Without the director's view the table is still shown, and the run fails.
    director.fault("50001:Failed to view the applications", "not allowed");
    ran = run({"list", "-c", "/A"});
    EXPECT_EQ(statusOf(50001), ran.status) << ran.errors;
    EXPECT_NE(std::string::npos, ran.output.find("  Calculator    ?\n")) << ran.output;
    EXPECT_NE(std::string::npos, ran.errors.find("kelodeploy: the versions the applications use cannot be read from "
                                                 "the director: 0x87"))
        << ran.errors;
    director.answer(answer);

    // Linked, it stays; unlinked, it goes.
    ran = run({"remove", "calc", "-c", "/A"});
    EXPECT_NE(0, ran.status);
    EXPECT_NE(std::string::npos, ran.errors.find("0xd0014c1f")) << ran.errors;
    {
        RepositoryServiceStub::RepositoryService* client = new RepositoryServiceStub::RepositoryService();
        ASSERT_EQ(0, client->connect(url.c_str(), true, 0));
        ACE_CString answeredToken, answeredUser;
        std::unique_ptr<IVorErrorInfo> error(client->logon(token.c_str(), "/A", answeredToken, answeredUser, 0));
        EXPECT_FALSE(error);
        error.reset(client->linkModuleApplication("Calculator", "calc", 0, 0));
        EXPECT_FALSE(error) << (error ? error->getCode() : 0);
        client->destroy();
    }
    ran = run({"remove", "calc", "-c", "/A"});
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ("Package calc removed from consumer /A.\n", ran.output);
    ran = run({"list", "-c", "/A"});
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ(std::string::npos, ran.output.find("calc")) << ran.output;
}

TEST_F(KeloDeployTest, PackageCommandFailuresSayWhy) {
    const std::string archive = package("calc", "sh install.sh");
    const struct {
        const char* what;
        std::vector<std::string> words;
        uint32_t code;
        std::string said;
    } cases[] = {
        {"a wrong password", {"list", "-c", "/A", "-u", "alice", "-x", "wrong"}, 0xd0014c21,
         "0xd0014c21 The log-on to the repository service was refused."},
        {"an unknown user", {"add", "calc", "-f", archive, "-c", "/A", "-u", "mallory", "-x", "pw"}, 0xd0014c21,
         "the log-on to the repository service failed"},
        {"an unknown package", {"remove", "nosuch", "-c", "/A", "-u", "alice", "-x", "pw-alice"}, 0xd0014c1a,
         "package nosuch was not removed: 0xd0014c1a"},
        {"an unreadable package file", {"add", "calc", "-f", files.file("gone.tar.gz"), "-c", "/A", "-u", "alice", "-x",
                                        "pw-alice"},
         0x90014c16, "0x90014c16 The module file " + files.file("gone.tar.gz") + " cannot be read."},
        {"a file that is no package", {"add", "calc", "-f", files.file("notes.txt"), "-c", "/A", "-u", "alice", "-x",
                                       "pw-alice"},
         0x90014c4b, "package calc was not added: 0x90014c4b"},
        {"linking an unknown package", {"link", "nosuch", "-a", "App", "-c", "/A", "-u", "alice", "-x", "pw-alice"},
         0xd0014c20, "package nosuch was not linked to application App"},
    };
    writeFile(files.file("notes.txt"), "not a package\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeployRun ran = runDeploy(c.words, env(""));
        EXPECT_EQ(statusOf(c.code), ran.status) << ran.errors;
        EXPECT_NE(std::string::npos, ran.errors.find(c.said)) << ran.errors;
        EXPECT_EQ("", ran.output);
    }
}

TEST_F(KeloDeployTest, ShutdownStopsTheRepositoryService) {
    const DeployRun ran = runDeploy({"shutdown"}, env(""));
    EXPECT_EQ(0, ran.status) << ran.errors;
    EXPECT_EQ(0, bax->wait(60000));
}

}  // namespace
