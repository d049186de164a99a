// The C surface against a real repository service: a plain C caller logs on
// with a token of the default security plug-in and uploads packages, and the
// repository stores exactly the bytes of the file (an executable's gzip).
#include "servers/repositoryService/bax/tests/BaxStack.h"
#include "servers/repositoryService/keloDeployLib/tests/DeployClient.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <zlib.h>

#include <sys/stat.h>

namespace {

using namespace bax_test;
using deploy_test::hex;
using deploy_test::randomBytes;
using deploy_test::runClient;

std::string gunzip(const std::string& path) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return "(cannot open)";
    std::string text;
    char buffer[65536];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    gzclose(in);
    return text;
}

class DeployBaxTest : public BaxStackTest {
protected:
    void SetUp() override {
        BaxStackTest::SetUp();
        // bax and the C caller load the fake orchestration library through LD_LIBRARY_PATH.
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home, "alice", "pw-alice"));
        rud.script("roles alice 2:/A 2:/B");
        ::mkdir(store.c_str(), 0700);
        const int port = testing_util::freeLoopbackPort();
        start({"-p", std::to_string(port), "-d", store});
        ASSERT_TRUE(waitStarted()) << readFile(errors);
        rud.script("default rud_locate 1 0 text=127.0.0.1:" + std::to_string(port));
    }
    void TearDown() override {
        if (bax && testing_util::processRuns(bax->pid())) {
            EXPECT_EQ(0, stop());
        }
    }
    // Alice's token as one word of a step: the client splits steps at
    // blanks, so the token's blanks go as tabs (XML white space as well).
    std::string token() {
        std::string made;
        EXPECT_EQ(0, guard::makeToken("alice", "pw-alice", made));
        std::replace(made.begin(), made.end(), ' ', '\t');
        return made;
    }

    std::string store = stack.file("store");
    testing_util::TempDir files;
};

TEST_F(DeployBaxTest, AnUploadStoresTheFileAsItIs) {
    const struct {
        const char* package;
        const char* file;
        size_t size;
    } cases[] = {{"tiny", "tiny.zip", 5}, {"exact", "exact.tgz", 1048576}, {"calc", "calc.zip", 2500000}};
    std::vector<std::string> steps = {"init", "open " + token() + " /A"};
    for (const auto& c : cases) {
        testing_util::writeFile(files.file(c.file), randomBytes(c.size, static_cast<unsigned>(c.size)));
        steps.push_back(std::string("add 1 ") + c.package + " " + files.file(c.file));
    }
    steps.push_back("fini");
    const std::vector<std::string> lines = runClient(steps);
    ASSERT_EQ(6u, lines.size()) << lines.back();
    EXPECT_EQ(" alice", lines[1].substr(lines[1].rfind(' '))) << lines[1];
    EXPECT_EQ("open 1 ", lines[1].substr(0, 7));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ("add 1 ok", lines[2 + i]) << cases[i].file;
        const std::string stored = readFile(store + "/A/" + cases[i].package + "/" + cases[i].file);
        EXPECT_EQ(cases[i].size, stored.size()) << cases[i].file;
        EXPECT_TRUE(stored == readFile(files.file(cases[i].file))) << cases[i].file;
    }
}

TEST_F(DeployBaxTest, ExecutablesAreStoredGzipCompressed) {
    ::mkdir(files.file("a.b").c_str(), 0700);
    const std::string program = randomBytes(200000, 3);
    testing_util::writeFile(files.file("a.b/svc"), program);
    testing_util::writeFile(files.file("Service.EXE"), "MZ windows program");
    const std::vector<std::string> lines =
        runClient({"init", "open " + token() + " /A", "add 1 svc " + files.file("a.b/svc"),
                   "add 1 win " + files.file("Service.EXE"), "fini"});
    ASSERT_EQ(5u, lines.size()) << lines.back();
    EXPECT_EQ("add 1 ok", lines[2]);
    EXPECT_EQ("add 1 ok", lines[3]);
    EXPECT_TRUE(gunzip(store + "/A/svc/svc.gz") == program);
    EXPECT_EQ("MZ windows program", gunzip(store + "/A/win/Service.EXE.gz"));
}

TEST_F(DeployBaxTest, ABadTokenIsRefusedByTheRepository) {
    const std::vector<std::string> lines = runClient({"init", "open not-a-token /A", "fini"});
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("open 0 error ", lines[1].substr(0, 13));
    const int32_t code = static_cast<int32_t>(std::stoul(lines[1].substr(13, 10), nullptr, 16));
    EXPECT_EQ(85025, code & 0xffffff) << lines[1];
    EXPECT_LT(code, 0);
}

// Lists, links and removal as a C caller sees them: consumers in the order
// asked, refused ones skipped, removed packages absent, an empty list that
// is still a list.
TEST_F(DeployBaxTest, PackagesAreListedLinkedAndRemoved) {
    testing_util::writeFile(files.file("a1.zip"), randomBytes(1000, 1));
    testing_util::writeFile(files.file("gone.zip"), randomBytes(10, 2));
    testing_util::writeFile(files.file("b1.tgz"), randomBytes(2000, 3));
    const std::string tok = token();
    const std::vector<std::string> lines = runClient({
        "init", "open " + tok + " /A", "list 1 -", "add 1 a1 " + files.file("a1.zip"),
        "add 1 gone " + files.file("gone.zip"), "remove 1 gone", "open " + tok + " /B",
        "add 2 b1 " + files.file("b1.tgz"), "list 1 /A,,/B", "list 1 ,/B", "list 1 /A,/B", "list 1 -",
        "link 1 Risk b1 1", "link 1 Other b1 1", "list 1 /B", "remove 1 b1", "link 1 Risk b1 0",
        "link 1 Other b1 0", "remove 1 b1", "list 1 /B", "remove 0 -", "fini"});
    const std::string a1 = " /A|a1|a1.zip|1000|";
    const std::string b1 = " /B|b1|b1.tgz|2000|";
    ASSERT_EQ(22u, lines.size()) << lines.back();
    EXPECT_EQ("list 1 ok", lines[2]) << "an empty repository gives an empty list";
    EXPECT_EQ("remove 1 ok", lines[5]);
    EXPECT_EQ("list 1 ok" + a1, lines[8]) << "an empty entry ends the array";
    EXPECT_EQ("list 1 ok" + a1, lines[9]) << "an empty first entry lists the current consumer alone";
    EXPECT_EQ("list 1 ok" + a1 + b1, lines[10]);
    EXPECT_EQ("list 1 ok" + b1, lines[11]) << "the connection's consumer is the last one listed";
    EXPECT_EQ("link 1 ok", lines[12]);
    EXPECT_EQ("link 1 ok", lines[13]);
    EXPECT_EQ("list 1 ok" + b1 + "Risk+Other", lines[14]);
    EXPECT_EQ("remove 1 error 0xd0014c1f " + text(85023, {"b1"}), lines[15]) << "a linked package stays";
    EXPECT_EQ("link 1 ok", lines[16]);
    EXPECT_EQ("link 1 ok", lines[17]);
    EXPECT_EQ("remove 1 ok", lines[18]);
    EXPECT_EQ("list 1 ok", lines[19]);
    EXPECT_EQ("remove 0 error 0x90014c27 " + text(85031), lines[20]);

    // A consumer whose log-on is refused is skipped: /C is unknown to the orchestration layer.
    rud.script("answer rud_verifyconsumerpath 0 0");
    rud.script("answer rud_verifyconsumerpath -1 2");
    const std::vector<std::string> skipped =
        runClient({"init", "open " + tok + " /A", "list 1 /C,/A", "fini"});
    EXPECT_EQ((std::vector<std::string>{"init 0", "open 1 " + skipped[1].substr(7), "list 1 ok" + a1, "fini"}),
              skipped);
}

}  // namespace
