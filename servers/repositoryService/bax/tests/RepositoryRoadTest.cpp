// The repository's module requests against a real bax, driven by the
// repository client as the deployment library and the director drive it:
// log-on, chunked upload, lists, fetch, links, removal, the name rules, the
// version exchange and the stop request. Users and tokens come from the
// default security plug-in, roles and consumers from the fake orchestration library.
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/tests/BaxStack.h"
#include "testing/OtherUserCopy.h"
#include "testing/TempDir.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"
#include "interfaces/repository/RepositoryServiceStub.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <tuple>

namespace {

using namespace bax_test;
using RepositoryServiceStub::RepositoryService;

struct Destroy {
    void operator()(RepositoryService* client) const { client->destroy(); }
};
typedef std::unique_ptr<RepositoryService, Destroy> ClientPtr;
typedef std::unique_ptr<IVorErrorInfo> ErrorPtr;

// The code of a returned error (0 for none); the error is freed.
int32_t code(IVorErrorInfo* error) {
    ErrorPtr held(error);
    return held ? held->getCode() : 0;
}

std::string token(const std::string& user) {
    std::string made;
    EXPECT_EQ(0, guard::makeToken(user, "pw-" + user, made));
    return made;
}

std::string randomBytes(size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

struct ReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
typedef std::unique_ptr<ACE_Message_Block, ReleaseBlock> BlockPtr;

BlockPtr blockOf(const std::string& bytes) {
    BlockPtr block(new ACE_Message_Block(bytes.size() + 1));
    block->copy(bytes.data(), bytes.size());
    return block;
}

// An index file's lines without the time-added field (it is the commit time).
std::vector<std::string> indexLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = readFile(path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t first = line.find('|');
        first = line.find('|', first + 1);
        first = line.find('|', first + 1);
        const size_t timeEnd = line.find('|', first + 1);
        lines.push_back(line.substr(0, first + 1) + "<t>" + line.substr(timeEnd));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

class RepositoryRoadTest : public BaxStackTest {
protected:
    void SetUp() override {
        BaxStackTest::SetUp();
        if (!testing_util::FakeRud::loaded()) GTEST_SKIP() << "needs the fake orchestration library";
        for (const char* user : {"admin", "alice", "bob"})
            ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home, user, std::string("pw-") + user));
        rud.script("roles admin 1:");
        rud.script("roles alice 2:/A 2:/A/B");
        rud.script("roles bob 2:/B");
        ::mkdir(store.c_str(), 0700);
        port = testing_util::freeLoopbackPort();
        url = "127.0.0.1:" + std::to_string(port);
        start({"-p", std::to_string(port), "-d", store}, {{"BAX_AUDIT_LOG", "ON"}});
        ASSERT_TRUE(waitStarted()) << readFile(errors);
    }
    void TearDown() override {
        if (bax && testing_util::processRuns(bax->pid())) {
            EXPECT_EQ(0, stop());
        }
    }

    ClientPtr connected() {
        ClientPtr client(new RepositoryService());
        EXPECT_EQ(0, client->connect(url.c_str(), true, 0));
        return client;
    }
    ClientPtr loggedOn(const std::string& user, const std::string& consumer) {
        ClientPtr client = connected();
        ACE_CString answerToken, answerUser;
        EXPECT_EQ(0, code(client->logon(token(user).c_str(), consumer.c_str(), answerToken, answerUser, 0)));
        EXPECT_EQ(user, answerUser.c_str());
        return client;
    }
    // One call with position 1: the whole module; the error's code, the version out.
    int32_t upload(RepositoryService& client, const std::string& module, const std::string& file,
                   const std::string& bytes, std::string* version = nullptr) {
        ACE_CString answered;
        const int32_t result = code(client.addModule(module.c_str(), file.c_str(), blockOf(bytes).get(), 1,
                                                     answered, 0));
        if (version) *version = answered.c_str();
        return result;
    }
    std::string auditText() const { return readFile(stack.file("audits/repositoryservice.audit.log")); }
    // Audit records follow the answer: wait for them.
    bool audited(const std::string& record) const {
        return eventually([&] { return auditText().find(record) != std::string::npos; });
    }

    std::string store = stack.file("store");
    int port = 0;
    std::string url;
};

TEST_F(RepositoryRoadTest, AChunkedUploadIsStoredIndexedAndAuditedAsOneNewVersion) {
    ClientPtr client = loggedOn("alice", "/A");
    const std::string input = randomBytes(2500000);
    const struct {
        int32_t position;
        size_t offset, length;
        const char* version;
    } chunks[] = {{0, 0, 1048576, ""}, {2, 1048576, 1048576, ""}, {1, 2097152, 402848, "1"}};
    for (const auto& chunk : chunks) {
        ACE_CString version;
        ASSERT_EQ(0, code(client->addModule("calc", "calc.zip", blockOf(input.substr(chunk.offset, chunk.length)).get(),
                                            chunk.position, version, 0)));
        EXPECT_STREQ(chunk.version, version.c_str()) << chunk.position;
    }
    const std::string file = readFile(store + "/A/calc/calc.zip");
    EXPECT_EQ(input.size(), file.size());
    const auto firstDifference = std::mismatch(input.begin(), input.end(), file.begin(), file.end());
    EXPECT_TRUE(file == input) << "first difference at " << (firstDifference.first - input.begin());
    EXPECT_FALSE(exists(store + "/A/calc/.calc.zip.tmp"));
    EXPECT_EQ(std::vector<std::string>{"calc|1|calc.zip|<t>|alice|0|2500000|0"}, indexLines(store + "/A/.index"));
    const std::string raw = readFile(store + "/A/.index");
    EXPECT_EQ("\r\n", raw.substr(raw.size() - 2));
    const std::string stored = text(85026, {"alice", "calc", "KELODEPLOY"});
    ASSERT_TRUE(audited(stored)) << auditText();
    EXPECT_EQ(auditText().find(stored), auditText().rfind(stored)) << "one record for the three chunks";

    // Another file name: the old file goes, the links stay.
    ASSERT_EQ(0, code(client->linkModuleApplication("Risk", "calc", 1, 0)));
    std::string version;
    ASSERT_EQ(0, upload(*client, "calc", "calc2.zip", "v2", &version));
    EXPECT_EQ("2", version);
    EXPECT_FALSE(exists(store + "/A/calc/calc.zip"));
    EXPECT_EQ("v2", readFile(store + "/A/calc/calc2.zip"));
    EXPECT_EQ(std::vector<std::string>{"calc|2|calc2.zip|<t>|alice|0|2|1|Risk"}, indexLines(store + "/A/.index"));

    // After a removal the version goes on and the links start empty.
    ASSERT_EQ(0, code(client->linkModuleApplication("Risk", "calc", 0, 0)));
    ASSERT_EQ(0, code(client->removeModule("calc", 0)));
    ASSERT_EQ(0, upload(*client, "calc", "calc.zip", "v3", &version));
    EXPECT_EQ("3", version);
    EXPECT_EQ(std::vector<std::string>{"calc|3|calc.zip|<t>|alice|0|2|0"}, indexLines(store + "/A/.index"));

    // A name that differs only in letter case from a live module.
    ACE_CString none;
    EXPECT_EQ(bax::NAME_CASE_CONFLICT, code(client->addModule("Calc", "c.zip", blockOf("x").get(), 0, none, 0)));
    EXPECT_FALSE(exists(store + "/A/Calc/.c.zip.tmp"));
    EXPECT_TRUE(audited(text(85027, {"alice", "Calc", text(85065, {"Calc", "calc"})}))) << auditText();
}

TEST_F(RepositoryRoadTest, RemovalAndLinksKeepTheIndexConsistent) {
    ClientPtr client = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*client, "m", "m.zip", "mm"));
    ASSERT_EQ(0, upload(*client, "n", "n.zip", "nn"));
    ASSERT_EQ(0, upload(*client, "h", "h.zip", "hh"));
    const std::string index = store + "/A/.index";
    const struct {
        const char* step;
        std::function<IVorErrorInfo*()> call;
        int32_t code;
        std::vector<std::string> lines;
    } steps[] = {
        {"link Risk", [&] { return client->linkModuleApplication("Risk", "m", 1, 0); }, 0,
         {"n|1|n.zip|<t>|alice|0|2|0", "h|1|h.zip|<t>|alice|0|2|0", "m|1|m.zip|<t>|alice|0|2|1|Risk"}},
        {"link n, then Risk to m again: one link, m moves to the end",
         [&] {
             ErrorPtr(client->linkModuleApplication("App", "n", 1, 0));
             return client->linkModuleApplication("Risk", "m", 1, 0);
         },
         0,
         {"h|1|h.zip|<t>|alice|0|2|0", "n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|0|2|1|Risk"}},
        {"remove a linked module", [&] { return client->removeModule("m", 0); }, bax::MODULE_LINKED,
         {"h|1|h.zip|<t>|alice|0|2|0", "n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|0|2|1|Risk"}},
        {"unlink an application that is not linked: rewritten all the same",
         [&] { return client->linkModuleApplication("Other", "n", 0, 0); }, 0,
         {"h|1|h.zip|<t>|alice|0|2|0", "m|1|m.zip|<t>|alice|0|2|1|Risk", "n|1|n.zip|<t>|alice|0|2|1|App"}},
        {"unlink of a module without entry", [&] { return client->linkModuleApplication("Risk", "zz", 0, 0); }, 0,
         {"h|1|h.zip|<t>|alice|0|2|0", "m|1|m.zip|<t>|alice|0|2|1|Risk", "n|1|n.zip|<t>|alice|0|2|1|App"}},
        {"unlink Risk, then remove",
         [&] {
             ErrorPtr(client->linkModuleApplication("Risk", "m", 0, 0));
             return client->removeModule("m", 0);
         },
         0, {"h|1|h.zip|<t>|alice|0|2|0", "n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|1|2|0"}},
        {"remove twice", [&] { return client->removeModule("m", 0); }, bax::MODULE_NOT_FOUND,
         {"h|1|h.zip|<t>|alice|0|2|0", "n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|1|2|0"}},
        {"link to a removed module", [&] { return client->linkModuleApplication("Risk", "m", 1, 0); },
         bax::LINK_WITHOUT_MODULE,
         {"h|1|h.zip|<t>|alice|0|2|0", "n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|1|2|0"}},
        {"remove after the folder was deleted by hand",
         [&] {
             ::unlink((store + "/A/h/h.zip").c_str());
             ::rmdir((store + "/A/h").c_str());
             return client->removeModule("h", 0);
         },
         bax::MODULE_NOT_FOUND,
         {"n|1|n.zip|<t>|alice|0|2|1|App", "m|1|m.zip|<t>|alice|1|2|0", "h|1|h.zip|<t>|alice|1|2|0"}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.code, code(step.call())) << step.step;
        EXPECT_EQ(step.lines, indexLines(index)) << step.step;
    }
    EXPECT_FALSE(exists(store + "/A/m"));
    EXPECT_TRUE(exists(store + "/A/n/n.zip"));
    EXPECT_TRUE(audited(text(85028, {"alice", "m", "KELODEPLOY"}))) << auditText();
    EXPECT_TRUE(audited(text(85029, {"alice", "m", text(85023, {"m"})}))) << auditText();
}

// (consumer id, module, removed) of every entry, in list order.
std::vector<std::string> entriesOf(const RepositoryAppList* list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        entries.push_back(std::string(list->getConsumerId(i).c_str()) + " " + list->getPackageName(i).c_str() + " v" +
                          list->getVersion(i).c_str() + (list->isRemoved(i) ? " removed" : ""));
    return entries;
}

TEST_F(RepositoryRoadTest, ListsAndFetchesFollowTheAreasAndTheRoles) {
    {
        ClientPtr root = loggedOn("admin", "");
        ASSERT_EQ(0, upload(*root, "r", "r.zip", "root module"));
        ClientPtr a = loggedOn("alice", "/A");
        ASSERT_EQ(0, upload(*a, "a1", "a1.zip", "one"));
        ASSERT_EQ(0, upload(*a, "a1", "a1.zip", "two"));
        ASSERT_EQ(0, upload(*a, "gone", "g.zip", "g"));
        ASSERT_EQ(0, code(a->removeModule("gone", 0)));
        ClientPtr ab = loggedOn("alice", "/A/B");
        ASSERT_EQ(0, upload(*ab, "b1", "b1.zip", "b"));
        ClientPtr b = loggedOn("bob", "/B");
        ASSERT_EQ(0, upload(*b, "secret", "s.zip", "bob's"));
    }
    ::mkdir((store + "/.global").c_str(), 0700);
    testing_util::writeFile(store + "/.global/.index", "pkg.type_linux|1|p.tgz|1|admin|0|3|0\r\n");

    const struct {
        const char* user;
        const char* consumer;
        int32_t code;
        std::set<std::string> entries;
    } lists[] = {
        {"admin", "", 0, {" r v1"}},
        {"alice", "/A", 0, {"/A a1 v2", "/A gone v1 removed"}},
        {"admin", "/", 0,
         {"/ r v1", "/.global pkg.type_linux v1", "/A a1 v2", "/A gone v1 removed", "/A/B b1 v1", "/B secret v1"}},
        {"alice", "/", 0, {}},
    };
    for (const auto& c : lists) {
        ClientPtr client = loggedOn(c.user, c.consumer);
        corvCDRMarshal::Owned<RepositoryAppList> list;
        EXPECT_EQ(c.code, code(client->getModuleList(list, 0))) << c.user << " " << c.consumer;
        const std::vector<std::string> entries = entriesOf(list.get());
        EXPECT_EQ(c.entries, std::set<std::string>(entries.begin(), entries.end())) << c.user << " " << c.consumer;
        EXPECT_EQ(entries.size(), c.entries.size()) << "no entry twice";
    }

    ClientPtr alice = loggedOn("alice", "/A");
    ACE_CString name, file;
    corvCDRMarshal::Owned<ACE_Message_Block> data;
    corvCDRMarshal::Owned<RepositoryAppList> list;
    ASSERT_EQ(0, code(alice->getModule("a1", "2", "/A", name, file, data, list, 0)));
    EXPECT_STREQ("a1", name.c_str());
    EXPECT_STREQ("a1.zip", file.c_str());
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("two", std::string(data->rd_ptr(), data->length()));
    EXPECT_EQ(std::vector<std::string>{"/A a1 v2"}, entriesOf(list.get())) << "the area's live modules";

    const struct {
        const char* module;
        const char* version;
        const char* consumer;
        int32_t code;
    } fetches[] = {
        {"a1", "1", "/A", bax::VERSION_NOT_CURRENT},
        {"gone", "1", "/A", bax::MODULE_FILE_MISSING},
        {"secret", "1", "/B", bax::NO_PERMISSION},
        {"..", "1", "/A", bax::NAME_REFUSED},
    };
    for (const auto& c : fetches) {
        corvCDRMarshal::Owned<ACE_Message_Block> none;
        corvCDRMarshal::Owned<RepositoryAppList> noList;
        EXPECT_EQ(c.code, code(alice->getModule(c.module, c.version, c.consumer, name, file, none, noList, 0)))
            << c.module;
    }
}

TEST_F(RepositoryRoadTest, LogOnsRecordTheConsumerAtOnceAndTheUserOnlyWhenAccepted) {
    ClientPtr client = connected();
    const std::string aliceToken = token("alice");
    ACE_CString answerToken, answerUser;
    ASSERT_EQ(0, code(client->logon(aliceToken.c_str(), "/A", answerToken, answerUser, 0)));
    EXPECT_TRUE(logHas("RepositoryServer::logon: RepositoryServer::logon Got parameters: /A\n"));
    EXPECT_EQ(std::string::npos, log().find(aliceToken)) << "the token is never logged";
    // An empty token reuses the one of the earlier log-on.
    EXPECT_EQ(0, code(client->logon("", "/A/B", answerToken, answerUser, 0)));
    EXPECT_STREQ("alice", answerUser.c_str());

    // A refused token: the consumer id is taken, the user stays alice, who has no role on /B.
    answerUser = "";
    EXPECT_EQ(bax::LOGON_REFUSED, code(client->logon("kg1:alice:1:00:00", "/B", answerToken, answerUser, 0)));
    EXPECT_STREQ("", answerUser.c_str());
    corvCDRMarshal::Owned<RepositoryAppList> list;
    EXPECT_EQ(bax::NO_PERMISSION, code(client->getModuleList(list, 0)));

    // A consumer the orchestration layer does not know: the user is answered, not recorded.
    ClientPtr fresh = connected();
    rud.script("answer rud_verifyconsumerpath -1 5");
    EXPECT_EQ(bax::CONSUMER_UNKNOWN, code(fresh->logon(token("bob").c_str(), "/Nowhere", answerToken, answerUser, 0)));
    EXPECT_STREQ("bob", answerUser.c_str());
    EXPECT_EQ(bax::LOGON_REFUSED, code(fresh->getModuleList(list, 0))) << "still not logged on";
    EXPECT_EQ(bax::LOGON_REFUSED, upload(*fresh, "m", "m.zip", "x"));
    EXPECT_FALSE(exists(store + "/Nowhere"));
}

// The log-on asks for the user's weakest right on the consumer: one without
// it is refused (and a caller going through several consumers skips it),
// while the whole tree and the root area leave the check to each request.
TEST_F(RepositoryRoadTest, ALogOnToAConsumerWithoutAnyRightOfTheUserIsRefused) {
    const struct {
        const char* user;
        const char* consumer;
        int32_t code;
    } cases[] = {
        {"alice", "/B", bax::NO_PERMISSION},
        {"alice", "/A", 0},
        {"alice", "/A/B", 0},
        {"alice", "/", 0},
        {"alice", "", 0},
        {"admin", "/B", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.consumer);
        ClientPtr client = connected();
        ACE_CString answerToken, answerUser;
        EXPECT_EQ(c.code, code(client->logon(token(c.user).c_str(), c.consumer, answerToken, answerUser, 0)));
        corvCDRMarshal::Owned<RepositoryAppList> list;
        if (c.code != 0) { EXPECT_EQ(bax::LOGON_REFUSED, code(client->getModuleList(list, 0))) << "not logged on"; }
    }
}

TEST_F(RepositoryRoadTest, NamesThatWouldLeaveTheirAreaAreRefusedAndTheAreasStayWhole) {
    ClientPtr root = loggedOn("admin", "");
    ClientPtr a = loggedOn("alice", "/A");
    ClientPtr ab = loggedOn("alice", "/A/B");
    ASSERT_EQ(0, upload(*root, "r", "r.zip", "r"));
    ASSERT_EQ(0, upload(*a, "a1", "a1.zip", "a"));
    ASSERT_EQ(0, upload(*ab, "b1", "b1.zip", "b"));
    ::mkdir((store + "/.global").c_str(), 0700);
    testing_util::writeFile(store + "/.global/.index", "pkg|1|p.tgz|1|admin|0|3|0\r\n");
    const std::string before = readFile(store + "/.index") + readFile(store + "/A/.index") +
                               readFile(store + "/A/B/.index") + readFile(store + "/.global/.index");

    const struct {
        const char* what;
        RepositoryService* client;
        const char* module;
        const char* file;
    } cases[] = {
        {"empty module name", root.get(), "", "f.zip"},
        {"the package area", root.get(), ".global", "f.zip"},
        {"leading hyphen", a.get(), "-d", "f.zip"},
        {"blank", a.get(), "a b", "f.zip"},
        {"bar", a.get(), "x|y", "f.zip"},
        {"separator", a.get(), "a/b", "f.zip"},
        {"parent", a.get(), "..", "f.zip"},
        {"a consumer area in the root area", root.get(), "A", "f.zip"},
        {"module B of /A when /A/B is an area", a.get(), "B", "f.zip"},
        {"file name with a bar", a.get(), "ok", "f|1.zip"},
        {"file name of the index", a.get(), "ok", ".index"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bax::NAME_REFUSED, upload(*c.client, c.module, c.file, "x")) << "upload: " << c.what;
        if (std::string(c.file) == "f.zip") {
            EXPECT_EQ(bax::NAME_REFUSED, code(c.client->removeModule(c.module, 0))) << "remove: " << c.what;
        }
    }
    EXPECT_EQ(before, readFile(store + "/.index") + readFile(store + "/A/.index") + readFile(store + "/A/B/.index") +
                          readFile(store + "/.global/.index"));
    EXPECT_EQ("b", readFile(store + "/A/B/b1/b1.zip"));
    EXPECT_EQ("r", readFile(store + "/r/r.zip"));
    EXPECT_FALSE(exists(store + "/A/ok"));
}

TEST_F(RepositoryRoadTest, ACommitWhoseRenameFailsKeepsThePreviousVersion) {
    ClientPtr client = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*client, "f", "f1.zip", "first"));
    // The new file's final name is taken by a folder that is not empty.
    ::mkdir((store + "/A/f/f2.zip").c_str(), 0700);
    testing_util::writeFile(store + "/A/f/f2.zip/inside", "x");
    EXPECT_EQ(bax::NOT_WRITTEN, upload(*client, "f", "f2.zip", "second"));
    EXPECT_EQ("first", readFile(store + "/A/f/f1.zip"));
    EXPECT_EQ(std::vector<std::string>{"f|1|f1.zip|<t>|alice|0|5|0"}, indexLines(store + "/A/.index"));
}

TEST_F(RepositoryRoadTest, TheVersionExchangeAnswersFourZeroZero) {
    ClientPtr client = connected();
    corvCDRMarshal::Owned<VorVersion> kelo, ank;
    int32_t flag = 0;
    ASSERT_EQ(0, code(client->getBAXVersion(VorVersion(9, 9, 9, "x"), VorVersion(), 5, kelo, ank, flag, 0)));
    ASSERT_NE(nullptr, kelo);
    EXPECT_EQ(4, kelo->getMajor());
    EXPECT_EQ(0, kelo->getMinor());
    EXPECT_EQ(0, kelo->getPatch());
    EXPECT_EQ(1, flag);
}

// Opens the FIFO for reading and drains it, which lets a write blocked in it go on.
ssize_t drain(const std::string& fifo) {
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    if (reader < 0) return -1;
    char bytes[16];
    ssize_t got = 0, total = 0;
    while ((got = ::read(reader, bytes, sizeof bytes)) > 0) total += got;
    ::close(reader);
    return total;
}

// A request whose client gave up and closed its connection while the request
// waited in the queue still runs in its turn.
TEST_F(RepositoryRoadTest, ARequestOfAClosedConnectionStillRunsInItsTurn) {
    ClientPtr blocker = loggedOn("alice", "/A");
    // Logged on before the queue is held up: its log-on would wait too.
    ClientPtr impatient = loggedOn("alice", "/A");
    ::mkdir((store + "/A").c_str(), 0700);
    ::mkdir((store + "/A/slow").c_str(), 0700);
    const std::string fifo = store + "/A/slow/.slow.zip.tmp";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    auto blocked = std::async(std::launch::async, [&] {
        ACE_CString version;
        return code(blocker->addModule("slow", "slow.zip", blockOf("0123456789").get(), 0, version, 60));
    });
    ASSERT_TRUE(logHas("AddModuleWork::process: Entering AddModuleWork::process", 30000));
    ACE_CString version;
    EXPECT_EQ(static_cast<int32_t>(0x87014c1du),
              code(impatient->addModule("late", "late.zip", blockOf("late bytes").get(), 1, version, 1)));
    impatient.reset();
    EXPECT_EQ(10, drain(fifo));
    EXPECT_EQ(0, blocked.get());
    EXPECT_TRUE(eventually([&] { return readFile(store + "/A/late/late.zip") == "late bytes"; }));
}

// Runs the stop client as user nobody (a copy it can reach, whatever folder
// the build lies in); its exit status.
int stopAsNobody(const std::string& url) {
    testing_util::TempDir copies;
    ::chmod(copies.path().c_str(), 0755);
    const std::string client = testing_util::copyForOtherUsers(BAX_STOP_CLIENT, copies.path());
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
        setenv("LD_LIBRARY_PATH", copies.path().c_str(), 1);
        execl(client.c_str(), client.c_str(), url.c_str(), static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RepositoryRoadTest, AStopRequestOfAnotherUserIsIgnored) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
    ASSERT_EQ(0, stopAsNobody(url));
    EXPECT_TRUE(logHas("A stop request from 127.0.0.1:"));
    EXPECT_TRUE(testing_util::processRuns(bax->pid()));
    ClientPtr client = loggedOn("alice", "/A");
    EXPECT_EQ(0, upload(*client, "still", "s.zip", "served"));
}

// The owner's stop while an upload blocks in its write (its temporary file is
// a FIFO nobody reads yet) and a list waits behind it: both are answered,
// then bax ends with status 0.
TEST_F(RepositoryRoadTest, TheOwnersStopAnswersEveryQueuedRequestBeforeTheServiceEnds) {
    ClientPtr uploader = loggedOn("alice", "/A");
    ClientPtr lister = loggedOn("alice", "/A");
    ::mkdir((store + "/A").c_str(), 0700);
    ::mkdir((store + "/A/slow").c_str(), 0700);
    const std::string fifo = store + "/A/slow/.slow.zip.tmp";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    auto upload = std::async(std::launch::async, [&] {
        ACE_CString version;
        return code(uploader->addModule("slow", "slow.zip", blockOf("0123456789").get(), 0, version, 60));
    });
    ASSERT_TRUE(logHas("AddModuleWork::process: Entering AddModuleWork::process", 30000));
    auto list = std::async(std::launch::async, [&] {
        corvCDRMarshal::Owned<RepositoryAppList> entries;
        return code(lister->getModuleList(entries, 60));
    });
    ASSERT_TRUE(logHas("RepositoryServer::getModuleList Got parameters", 30000));

    EXPECT_EQ(0, testing_util::ChildProcess({BAX_STOP_CLIENT, url}).wait(60000));
    ASSERT_TRUE(logHas("Exit Deamon::startup()", 30000)) << "the stop has begun";
    EXPECT_TRUE(testing_util::processRuns(bax->pid()));
    EXPECT_EQ(10, drain(fifo));

    EXPECT_EQ(0, upload.get());
    EXPECT_EQ(0, list.get());
    EXPECT_EQ(0, bax->wait(30000));
}

}  // namespace
