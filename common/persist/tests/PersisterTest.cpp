#include "common/persist/VorPersister.h"

#include "base/VorException.h"

#include "testing/ChildProcess.h"
#include "testing/LogCollector.h"
#include "testing/TempDir.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_util::fileExists;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

const char* PERSISTER_TEST_LOGGER = "servers.common.persist.VorPersister";

struct BlockReleaser {
    void operator()(ACE_Message_Block* block) const {
        if (block) block->release();
    }
};
typedef std::unique_ptr<ACE_Message_Block, BlockReleaser> BlockPtr;

BlockPtr block(const std::string& bytes) {
    BlockPtr b(new ACE_Message_Block(bytes.size() + 1));
    b->copy(bytes.data(), bytes.size());
    return b;
}

std::string text(const ACE_Message_Block* b) { return std::string(b->rd_ptr(), b->length()); }

mode_t permissions(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 07777;
}

int32_t takeLastErrorCode() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    return error ? error->getCode() : 0;
}

class PersisterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, persister.init("state", dir.path().c_str(), 0664, 0775)); }

    std::string dataPath() const { return dir.file("state"); }
    std::string temporaryPath() const { return dir.file("state.tmp"); }

    // Recovers and returns the record's bytes; fails the test on another result.
    std::string recovered() {
        ACE_Message_Block* out = nullptr;
        EXPECT_EQ(0, persister.recover(out));
        BlockPtr owned(out);
        return out ? text(out) : std::string("<none>");
    }

    TempDir dir;
    VorPersister persister;
};

TEST_F(PersisterTest, FirstStartHasNoRecordAndNoWarning) {
    testing_util::LogCollector log(PERSISTER_TEST_LOGGER);
    ACE_Message_Block marker(1);
    ACE_Message_Block* out = &marker;
    EXPECT_EQ(static_cast<int32_t>(0x8d00f623), persister.recover(out));
    EXPECT_EQ(&marker, out);
    EXPECT_EQ(static_cast<int32_t>(0x8d00f623), takeLastErrorCode());
    EXPECT_TRUE(log.messagesAt("WARN").empty());
    EXPECT_EQ((std::vector<std::string>{"VorPersister::recover enter", "VorPersister::recover exit"}),
              log.messagesAt("DEBUG"));
}

TEST_F(PersisterTest, ShorterRecordReplacesLongerOneWhole) {
    ASSERT_EQ(0, persister.persist(block(std::string(100, 'a')).get()));
    ASSERT_EQ(0, persister.persist(block("12345").get()));
    EXPECT_EQ("12345", readFile(dataPath()));
    EXPECT_FALSE(fileExists(temporaryPath()));
    EXPECT_EQ("12345", recovered());
}

TEST_F(PersisterTest, ChainIsWrittenAsTheConcatenationOfItsBlocks) {
    BlockPtr chain = block("one,");
    chain->cont(block("two,").release());
    chain->cont()->cont(block("three").release());
    chain->rd_ptr(1);  // only readable bytes count
    ASSERT_EQ(0, persister.persist(chain.get()));
    EXPECT_EQ("ne,two,three", readFile(dataPath()));
}

TEST_F(PersisterTest, RecordFileIsOwnerOnlyAndNeverWidened) {
    ASSERT_EQ(0, persister.persist(block("x").get()));
    EXPECT_EQ(0600u, permissions(dataPath()));
    ASSERT_EQ(0, ::chmod(dataPath().c_str(), 0400));
    ASSERT_EQ(0, persister.persist(block("y").get()));
    EXPECT_EQ(0400u, permissions(dataPath()));
    EXPECT_EQ("y", readFile(dataPath()));
}

TEST_F(PersisterTest, LeftOverTemporaryFileIsRemovedAndTheRecordKept) {
    ASSERT_EQ(0, persister.persist(block("good record").get()));
    writeFile(temporaryPath(), "half a rec");
    EXPECT_EQ("good record", recovered());
    EXPECT_FALSE(fileExists(temporaryPath()));
}

TEST_F(PersisterTest, EmptyDataFileMeansNothingRecorded) {
    testing_util::LogCollector log(PERSISTER_TEST_LOGGER);
    writeFile(dataPath(), "");
    ACE_Message_Block marker(1);
    ACE_Message_Block* out = &marker;
    EXPECT_EQ(0, persister.recover(out));
    EXPECT_EQ(&marker, out);
    EXPECT_EQ("VorPersister::recover exit - no recovery", log.messagesAt("DEBUG").back());
}

TEST_F(PersisterTest, InitCreatesEveryMissingLevel) {
    VorPersister nested;
    ASSERT_EQ(0, nested.init("id", dir.file("a/b/c").c_str(), 0600, 0700));
    ASSERT_EQ(0, nested.persist(block("7").get()));
    EXPECT_EQ("7", readFile(dir.file("a/b/c/id")));
}

TEST(PersisterInitTest, DirectoryThatCannotBeMadeIsAnError) {
    TempDir dir;
    writeFile(dir.file("plain"), "a file, not a folder");
    VorPersister persister;
    EXPECT_LT(persister.init("state", dir.file("plain/sub").c_str(), 0600, 0700), 0);
    EXPECT_NE(0, takeLastErrorCode());
}

// Each failure gives its code, keeps the error with the path as first argument and logs it at WARN.
TEST_F(PersisterTest, FailuresGiveTheirCodeWithThePathAndAWarning) {
    struct Case {
        const char* what;
        void (*arrange)(const std::string& dir);
        bool recover;  // else persist
        int32_t code;
        const char* firstArgument;
    };
    const Case cases[] = {
        {"temporary path is a folder that cannot be removed",
         [](const std::string& d) {
             ::mkdir((d + "/state.tmp").c_str(), 0700);
             writeFile(d + "/state.tmp/inside", "x");
         },
         true, static_cast<int32_t>(0x8d00f61c), "state.tmp"},
        {"temporary path cannot be opened for writing",
         [](const std::string& d) { ::mkdir((d + "/state.tmp").c_str(), 0700); }, false,
         static_cast<int32_t>(0x8d00f620), "state.tmp"},
        {"data path is a folder the record cannot replace",
         [](const std::string& d) {
             ::mkdir((d + "/state").c_str(), 0700);
             writeFile(d + "/state/inside", "x");
         },
         false, static_cast<int32_t>(0x8d00f61b), "state.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir local;
        VorPersister p;
        ASSERT_EQ(0, p.init("state", local.path().c_str(), 0600, 0700));
        c.arrange(local.path());
        testing_util::LogCollector log(PERSISTER_TEST_LOGGER);
        int32_t result;
        if (c.recover) {
            ACE_Message_Block* out = nullptr;
            result = p.recover(out);
            EXPECT_EQ(nullptr, out);
        } else {
            result = p.persist(block("r").get());
        }
        EXPECT_EQ(c.code, result);
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(c.code, error->getCode());
        ASSERT_FALSE(error->getArguments().empty());
        EXPECT_EQ(local.file(c.firstArgument), error->getArguments()[0].c_str());
        std::vector<std::string> warnings = log.messagesAt("WARN");
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(0u, warnings[0].find("Code[S" + std::to_string(c.code & 0xffffff) + "]: VorPersister.cpp:"))
            << warnings[0];
    }
}

// A writer killed in the middle of writing the new record leaves the previous one recoverable.
// The temporary path is made a pipe so the test can see the probe inside its write and kill it there.
TEST_F(PersisterTest, WriterKilledBeforeTheRenameLeavesThePreviousRecord) {
    const std::string previous(100, 'p');
    ASSERT_EQ(0, persister.persist(block(previous).get()));
    ASSERT_EQ(0, ::mkfifo(temporaryPath().c_str(), 0600));
    int pipe = ::open(temporaryPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);

    testing_util::ChildProcess writer({PERSIST_PROBE, dir.path(), "state", "1048576", "n"}, {}, "",
                                      dir.file("probe.out"));
    size_t seen = 0;
    char buffer[4096];
    for (int polls = 0; seen < sizeof(buffer) && polls < 100; ++polls) {
        struct pollfd wait = {pipe, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        ssize_t n = ::read(pipe, buffer, sizeof(buffer));
        if (n > 0) seen += static_cast<size_t>(n);
    }
    ASSERT_GE(seen, sizeof(buffer)) << "the probe never wrote its record";
    ASSERT_EQ(0, ::kill(writer.pid(), SIGKILL));
    EXPECT_EQ(128 + SIGKILL, writer.wait());
    ::close(pipe);

    EXPECT_EQ(previous, readFile(dataPath()));
    EXPECT_TRUE(fileExists(temporaryPath()));
    EXPECT_EQ(previous, recovered());
    EXPECT_FALSE(fileExists(temporaryPath()));
}

TEST_F(PersisterTest, RecordWrittenByAnotherProcessIsRecovered) {
    testing_util::ChildProcess writer({PERSIST_PROBE, dir.path(), "state", "5", "z"}, {}, "", dir.file("probe.out"));
    writer.closeInput();
    ASSERT_EQ(0, writer.wait()) << readFile(dir.file("probe.out"));
    EXPECT_EQ("zzzzz", recovered());
}

}  // namespace
