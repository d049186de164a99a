// The replay log writer on its own: records, reopening, failures, and the
// environment script's three uses in a real shell.
#include "ReplayTestSupport.h"

#include "ChildProcess.h"
#include "SERLLogWriter.h"
#include "SerlServiceEvent.h"
#include "VorException.h"

#include <ace/Message_Block.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace replay_test;

namespace {

const int32_t SHORT_WRITE = static_cast<int32_t>(0x890088c3u);

// An event holding the request of the token.
std::unique_ptr<SerlServiceEvent> eventOf(const std::string& token, int32_t event, size_t bodySize = 0) {
    const std::string request = requestOf(token, bodySize);
    ACE_Message_Block* message = new ACE_Message_Block(request.size());
    message->copy(request.data(), request.size());
    std::unique_ptr<SerlServiceEvent> made(new SerlServiceEvent(1, opCodeOf(token), event, message));
    message->release();
    return made;
}

class ReplayLogWriterTest : public ReplayTest {};

TEST_F(ReplayLogWriterTest, RecordsFollowEachOtherAndAReopenedLogIsContinued) {
    const std::string path = home.file("log.serl");
    {
        SERLLogWriter writer;
        ASSERT_EQ(0, writer.open(path.c_str()));
        ASSERT_EQ(0, writer.write(*eventOf("7", 2, 80)));
        ASSERT_EQ(0, writer.write(*eventOf("8", 2)));
    }
    const std::string before = testing_util::readFile(path);
    ASSERT_EQ(124u, testing_util::readFile(path).find(requestOf("8")) - 24);
    // Someone opened it up; the writer never widens it again.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    SERLLogWriter writer;
    ASSERT_EQ(0, writer.open(path.c_str()));
    ASSERT_EQ(0, writer.write(*eventOf("17", 1)));
    ASSERT_EQ(0, writer.close());
    EXPECT_EQ(0u, modeOf(path) & 077);

    const std::string after = testing_util::readFile(path);
    EXPECT_EQ(before, after.substr(0, before.size()));
    const std::vector<Record> records = readLog(path);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(100u, records[0].bodysize);
    EXPECT_EQ((std::vector<std::string>{"7", "8", "17"}), tokensOf(records));
    EXPECT_EQ((std::vector<int32_t>{2, 2, 1}), (std::vector<int32_t>{records[0].event, records[1].event, records[2].event}));
    for (const Record& record : records) {
        EXPECT_TRUE(record.checksumRight);
        // The alignment octets are written as zero.
        EXPECT_EQ(std::string("\x01\0\0\0", 4), record.header.substr(0, 4));
    }
}

TEST_F(ReplayLogWriterTest, WritesWithoutALogFail) {
    SERLLogWriter never;
    EXPECT_EQ(1, never.write(*eventOf("1", 1)));

    SERLLogWriter unopenable;
    EXPECT_EQ(0, unopenable.open(home.file("no/such/folder/log.serl").c_str()));
    EXPECT_EQ(SHORT_WRITE, unopenable.write(*eventOf("1", 1)));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ(SHORT_WRITE, error->getCode());
    EXPECT_FALSE(testing_util::fileExists(home.file("no")));
}

TEST_F(ReplayLogWriterTest, TheScriptSetsTheRecordedEnvironmentInEachOfItsUses) {
    const char* const environment[] = {
        "PATH=/recorded/bin",
        "FIRST=one two",
        "=C:=C:\\",
        "NO_EQUALS",
        "EMPTY=",
        "bad-name=x",
        "9LEADING_DIGIT=x",
        "ANK_SERVICE_CREDENTIAL=secret",
        "QUOTES=a'b\"c$d`e\\f",
        nullptr,
    };
    const std::string log = home.file("d/A.S.h.1.stamp.serl");
    const std::string script = home.file("A.S.env.sh");
    testing_util::writeFile(script, SERLLogWriter::scriptText(environment, log));
    EXPECT_EQ(std::string::npos, testing_util::readFile(script).find("secret"));

    struct Case {
        const char* name;
        const char* argument;  // null: none
        const char* callerPath;  // empty: the caller has none
        const char* path;
        bool variablesSet;
        bool usagePrinted;
    };
    const Case cases[] = {
        {"no argument", nullptr, "/caller/bin", "/recorded/bin:/caller/bin", true, false},
        {"no argument, no caller PATH", nullptr, "", "/recorded/bin", true, false},
        {"-pure-env", "-pure-env", "/caller/bin", "/recorded/bin", true, false},
        {"anything else", "-x", "/caller/bin", "/caller/bin", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = home.file("out");
        std::string command = "script=$1; out=$2; shift 2; ";
        command += *c.callerPath ? std::string("PATH='") + c.callerPath + "'; " : std::string("unset PATH; ");
        command += ". \"$script\" > \"$out.printed\"; "
                   "printf '%s|%s|%s|%s|%s|%s' \"${PATH-unset}\" \"${FIRST-unset}\" \"${QUOTES-unset}\" "
                   "\"${EMPTY-unset}\" \"${ANK_SERVICE_CREDENTIAL-unset}\" \"$KELO_SERVICE_EVENT_REPLAY_LOG\" > \"$out\"";
        std::vector<std::string> argv = {"/bin/sh", "-c", command, "sh", script, out};
        if (c.argument) argv.push_back(c.argument);
        testing_util::ChildProcess shell(argv, {{"FIRST", ""}, {"QUOTES", ""}, {"EMPTY", ""},
                                                {"ANK_SERVICE_CREDENTIAL", ""}, {"KELO_SERVICE_EVENT_REPLAY_LOG", ""}});
        ASSERT_EQ(0, shell.wait());
        const std::string set = c.variablesSet ? "one two|a'b\"c$d`e\\f" : "unset|unset";
        EXPECT_EQ(std::string(c.path) + "|" + set + "|unset|unset|" + log, testing_util::readFile(out));
        EXPECT_EQ(c.usagePrinted,
                  testing_util::readFile(out + ".printed").find("Invalid usage. Valid parameters are:") !=
                      std::string::npos);
    }
}

TEST_F(ReplayLogWriterTest, TheScriptWithAnEmptyEnvironmentStillNamesTheLog) {
    const char* const environment[] = {nullptr};
    const std::string text = SERLLogWriter::scriptText(environment, "/d/it's.serl");
    EXPECT_EQ("export KELO_SERVICE_EVENT_REPLAY_LOG='/d/it'\\''s.serl'\n",
              text.substr(text.rfind('\n', text.size() - 2) + 1));
}

}  // namespace
