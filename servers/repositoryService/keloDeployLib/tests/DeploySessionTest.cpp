// The C surface against the fake repository service: sessions, the error
// records, the chunks of an upload and the compression of executables, as a
// plain C caller sees them.
#include "servers/repositoryService/keloDeployLib/tests/DeployClient.h"
#include "testing/fakerepository/FakeRepository.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using deploy_test::hex;
using deploy_test::randomBytes;
using deploy_test::runClient;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

std::string text(int32_t id, const vor::ArgList& arguments = vor::ArgList()) {
    return vor::formatMessageArgs(id, arguments).c_str();
}

class DeploySessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        // The C caller loads the fake orchestration library through LD_LIBRARY_PATH.
        address = fake.address();
        ASSERT_FALSE(address.empty());
        rud.script("default rud_locate 1 0 text=" + address);
    }
    // The requests of that method, without the method's name.
    std::vector<std::string> requests(const std::string& method) const {
        std::vector<std::string> found;
        for (const std::string& request : fake.requests())
            if (request.compare(0, method.size() + 1, method + " ") == 0) found.push_back(request.substr(method.size() + 1));
        return found;
    }

    testing_util::FakeRud rud;
    testing_util::FakeRepository fake;
    std::string address;
    TempDir files;
};

TEST_F(DeploySessionTest, SessionsAreNumberedAndNeverReused) {
    const std::string nullArgument = "open 0 error " + hex(0x90014c27) + " " + text(85031);
    const std::vector<std::string> lines = runClient({"init", "open tok /A", "open tok /A", "close 1", "open tok /A",
                                                      "close 3", "close 3", "close 99", "open tok -", "open - /A",
                                                      "init", "fini", "open tok /A", "codes 2", "codes 3", "freenull",
                                                      "close 2", "close 4", "fini"});
    EXPECT_EQ((std::vector<std::string>{"init 0", "open 1 tok fakeuser", "open 2 tok fakeuser", "close 1",
                                        "open 3 tok fakeuser", "close 3", "close 3", "close 99", nullArgument,
                                        nullArgument, "init 0", "fini", "open 4 tok fakeuser",
                                        "codes 0x00000000 0x00000000 0x00000000 0xc701540e",
                                        "codes 0x90014c28 0x90014c28 0x90014c28 0xc701540e", "freenull", "close 2",
                                        "close 4", "fini"}),
              lines);
    // Four opens (a null argument does not connect) and the list's log-on to /A on session 2.
    EXPECT_EQ(5u, requests("logon").size());
    EXPECT_EQ(" /A", requests("logon").back());
    EXPECT_EQ("tok /A", requests("logon").front());
}

TEST_F(DeploySessionTest, OpenFailures) {
    fake.command("next logon fail -1878963167");  // 0x90014c21: 85025
    rud.script("answer rud_locate -1 2");
    const std::vector<std::string> lines = runClient({"init", "open tok /A 2", "open tok /A", "fini"});
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("open 0 error " + hex(0x90014c1d) + " " + text(85021, {""}), lines[1]) << "no BAX_DEPLOY entry";
    EXPECT_EQ("open 0 error " + hex(0x90014c21) + " " + text(85025, {"fake"}), lines[2]);
    EXPECT_EQ(1u, requests("logon").size());
}

// A file of each size is sent as these chunks: "<bytes> <flag>".
TEST_F(DeploySessionTest, UploadChunks) {
    const struct {
        size_t size;
        std::vector<std::string> chunks;
    } cases[] = {
        {5, {"4 0", "1 1"}},
        {1, {"0 0", "1 1"}},
        {1048576, {"1048575 0", "1 1"}},
        {1048577, {"1048576 0", "1 1"}},
        {2500000, {"1048576 0", "1048576 2", "402848 1"}},
        {3 * 1048576 + 1, {"1048576 0", "1048576 2", "1048576 4", "1 1"}},
    };
    std::vector<std::string> steps = {"init", "open tok /A"};
    std::vector<std::string> expectedLines = {"init 0", "open 1 tok fakeuser"};
    std::vector<std::string> expectedChunks;
    for (const auto& c : cases) {
        const std::string path = files.file("p" + std::to_string(c.size) + ".tar.gz");
        writeFile(path, randomBytes(c.size));
        steps.push_back("add 1 pkg " + path);
        expectedLines.push_back("add 1 ok");
        for (const std::string& chunk : c.chunks)
            expectedChunks.push_back("pkg p" + std::to_string(c.size) + ".tar.gz " + chunk);
    }
    writeFile(files.file("empty.zip"), "");
    steps.push_back("add 1 pkg " + files.file("empty.zip"));
    expectedLines.push_back("add 1 error " + hex(0x90014c16) + " " + text(85014, {files.file("empty.zip").c_str()}));
    steps.push_back("add 1 pkg " + files.file("missing.zip"));
    expectedLines.push_back("add 1 error " + hex(0x90014c16) + " " + text(85014, {files.file("missing.zip").c_str()}));
    steps.push_back("fini");
    expectedLines.push_back("fini");

    EXPECT_EQ(expectedLines, runClient(steps));
    EXPECT_EQ(expectedChunks, requests("addModule"));
}

TEST_F(DeploySessionTest, ARefusedChunkEndsTheUpload) {
    writeFile(files.file("big.zip"), randomBytes(2500000));
    fake.command("next addModule ok");
    fake.command("next addModule fail -1878963178");  // 0x90014c16
    const std::vector<std::string> lines =
        runClient({"init", "open tok /A", "add 1 pkg " + files.file("big.zip"), "fini"});
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("add 1 error " + hex(0x90014c16) + " " + text(85014, {"fake"}), lines[2]);
    EXPECT_EQ((std::vector<std::string>{"pkg big.zip 1048576 0", "pkg big.zip 1048576 2"}), requests("addModule"));
}

TEST_F(DeploySessionTest, ExecutablesAreSentCompressed) {
    ::mkdir(files.file("a.b").c_str(), 0700);
    writeFile(files.file("a.b/svc"), "service program");
    writeFile(files.file("Service.EXE"), "windows program");
    writeFile(files.file("app.dll"), "library");
    const std::vector<std::string> lines = runClient(
        {"init", "open tok /A", "add 1 tool " + files.file("a.b/svc"), "add 1 win " + files.file("Service.EXE"),
         "add 1 lib " + files.file("app.dll"), "add 0 - -", "add 1 - " + files.file("app.dll"), "fini"},
        {{"TMPDIR", files.path()}});
    EXPECT_EQ((std::vector<std::string>{"init 0", "open 1 tok fakeuser", "add 1 ok", "add 1 ok",
                                        "add 1 error " + hex(0x90014c4b) + " " + text(85067),
                                        "add 0 error " + hex(0x90014c28) + " " + text(85032),
                                        "add 1 error " + hex(0x90014c27) + " " + text(85031), "fini"}),
              lines);
    const std::vector<std::string> chunks = requests("addModule");
    ASSERT_EQ(4u, chunks.size());
    EXPECT_EQ(0u, chunks[0].find("tool svc.gz "));
    EXPECT_EQ(0u, chunks[2].find("win Service.EXE.gz "));
    // Nothing of the compression is left behind.
    EXPECT_EQ((std::vector<std::string>{"Service.EXE", "a.b", "app.dll"}), [&] {
        std::vector<std::string> names;
        for (const std::string& name : {"Service.EXE", "a.b", "app.dll", "svc.gz", "Service.EXE.gz"})
            if (testing_util::fileExists(files.file(name))) names.push_back(name);
        return names;
    }());
}

// A file that shrinks while it is sent ends the upload with an error, never
// with success and no last chunk.
TEST_F(DeploySessionTest, AFileThatShrinksDuringTheUploadFails) {
    const std::string path = files.file("shrinks.zip");
    writeFile(path, randomBytes(2500000));
    // The first chunk's answer waits, so the file is cut before the second is read.
    fake.command("next addModule delay 5000");
    TempDir work;
    testing_util::ChildProcess client({DEPLOY_CLIENT_PROGRAM, "init", "open tok /A", "add 1 pkg " + path, "fini"},
                                      {{"KELO_HOME", work.path()}}, work.path(), work.file("out"));
    ASSERT_TRUE(fake.waitRequests(2));
    ASSERT_EQ(0, ::truncate(path.c_str(), 1048576 + 10));
    ASSERT_EQ(0, client.wait(60000));
    const std::string out = readFile(work.file("out"));
    EXPECT_NE(std::string::npos, out.find("add 1 error " + hex(0x90014c16) + " " + text(85014, {path.c_str()}))) << out;
    EXPECT_EQ((std::vector<std::string>{"pkg shrinks.zip 1048576 0"}), requests("addModule"));
}

// A link planted at the fixed compressed name in the shared temporary folder
// is neither written through nor sent.
TEST_F(DeploySessionTest, APlantedLinkInTheTemporaryFolderIsLeftAlone) {
    TempDir temp;
    writeFile(files.file("victim"), "someone else's file");
    ASSERT_EQ(0, ::symlink(files.file("victim").c_str(), temp.file("svc.gz").c_str()));
    ::mkdir(files.file("bin").c_str(), 0700);
    writeFile(files.file("bin/svc"), randomBytes(3000));
    const std::vector<std::string> lines =
        runClient({"init", "open tok /A", "add 1 tool " + files.file("bin/svc"), "fini"}, {{"TMPDIR", temp.path()}});
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("add 1 ok", lines[2]);
    EXPECT_EQ("someone else's file", readFile(files.file("victim")));
    struct stat info;
    ASSERT_EQ(0, ::lstat(temp.file("svc.gz").c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(2u, requests("addModule").size());
    EXPECT_EQ(0u, requests("addModule")[0].find("tool svc.gz "));
}

// Verification unpacks the archive on this host and reads its descriptor;
// the session is not consulted.
TEST_F(DeploySessionTest, VerificationChecksTheArchiveOnThisHost) {
    TempDir content;
    writeFile(content.file("deployment.xml"),
              "<Deployment><install><osTypes><osType name=\"all\" startCmd=\"sh i.sh\"/></osTypes></install></Deployment>");
    ASSERT_EQ(0, std::system(("cd '" + content.path() + "' && tar czf '" + files.file("good.tar.gz") + "' . && " +
                              "tar czf '" + files.file("empty.tar.gz") + "' -T /dev/null && " +
                              "echo '<deployment/>' > deployment.xml && tar czf '" + files.file("bad.tgz") + "' .")
                                 .c_str()));
    writeFile(files.file("svc"), "#!/bin/sh\n");
    writeFile(files.file("pkg.rar"), "rar");
    std::vector<std::string> lines =
        runClient({"init", "verify 0 " + files.file("svc"), "verify 0 " + files.file("pkg.rar"),
                   "verify 7 " + files.file("good.tar.gz"), "verify 0 " + files.file("empty.tar.gz"),
                   "verify 0 " + files.file("bad.tgz"), "verify 0 -", "fini"});
    // The unpack steps also tell the caller's standard output what they run.
    const auto toolLine = [](const std::string& line) { return line.rfind("gunzip ", 0) == 0 || line.rfind("tar ", 0) == 0; };
    EXPECT_EQ(6, std::count_if(lines.begin(), lines.end(), toolLine));
    lines.erase(std::remove_if(lines.begin(), lines.end(), toolLine), lines.end());
    EXPECT_EQ((std::vector<std::string>{
                  "init 0", "verify 0 ok", "verify 0 error " + hex(0x90014c4b) + " " + text(85067), "verify 7 ok",
                  "verify 0 error " + hex(0xc701540e) + " " + text(87054, {files.file("empty.tar.gz").c_str()}),
                  "verify 0 error " + hex(0xc701540f) + " " + text(87055, {files.file("bad.tgz").c_str()}),
                  "verify 0 error " + hex(0x90014c27) + " " + text(85031), "fini"}),
              lines);
}

}  // namespace
