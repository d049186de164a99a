// The history files a real session manager writes, as a new user meets them:
// the profile names the history folder, a client runs a session of three
// tasks and closes it, the manager is stopped; the folder then holds the
// session's record and its tasks' records behind the header.
#include "servers/ork/frontend/tests/ClientSessionSide.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/OrkProcess.h"
#include "servers/ork/tests/OrkUsers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace {

using orktest::ClientConnection;
using orktest::ClientSession;
using orktest::Message;
using orktest::OrkProcess;
using orktest::TestClient;

// recordsOf skips this text by its length without comparing it, so the test checks separately that
// each file starts with it.
const std::string HEADER = "#Protocolversion=3\n#VORversion=4.0.0\n";

// The fields of each record of a history file's text behind its header;
// quotes delimit a field's value, doubled quotes stand for one.
std::vector<std::vector<std::string>> recordsOf(const std::string& text) {
    // A small state machine reads one character at a time. The line "a ""b""","7" gives the two
    // fields a "b" and 7.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    // A text no longer than the header gives no records.
    for (size_t i = HEADER.size(); i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A quote inside a value is ambiguous until the next character is seen: a second quote
            // means a literal one, and the extra increment skips it; anything else ends the quoted
            // part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes are part of the value and separate nothing.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            // Only quoted characters were collected, so a field without quotes comes out empty but
            // still counts as a column. A record is stored at its line break, so a last line
            // without one is not returned.
            fields.push_back(field);
            field.clear();
            if (c == '\n') {
                records.push_back(fields);
                fields.clear();
            }
        }
    }
    return records;
}

// The client's work, the wait for the history worker, the stop and the reading of the files must
// stay in this order, since the files are examined only once the process that writes them has
// ended.
TEST(OrkHistoryFilesTest, AClosedSessionAndItsTasksAreInTheHistoryFiles) {
    const int port = testing_util::freeLoopbackPort();
    std::unique_ptr<OrkProcess> ork(
        new OrkProcess({"-d", "x", "-i", "m1", "-a", "app", "-p", "127.0.0.1:" + std::to_string(port)}, true));
    ASSERT_NO_FATAL_FAILURE(orktest::addUser(*ork, "u1", "first-Passw0rd"));
    ASSERT_TRUE(ork->waitForLog("Session manager m1 has started.")) << ork->log();
    const std::string folder = ork->home.file("hist");
    // The session type "T" declared here is the one createSession asks for, and the application
    // name "app" is what the history file names start with.
    const std::string profile =
        "<Profile version=\"4.0\"><Consumer applicationName=\"app\" consumerId=\"/app\"/><KELO version=\"4.0\">"
        "<DataHistory path=\"" + folder + "\"/><TEP><osTypes><osType name=\"Linux64\"/></osTypes></TEP></KELO>"
        "<SessionTypes><Type name=\"T\"/></SessionTypes>"
        "<Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";
    ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    KeloI18n::instance()->init(0, nullptr);
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    // Declared outside the block because the id is compared with the files after the client is
    // gone.
    uint32_t sessionId = 0;
    {
        TestClient channel(io, port);
        ASSERT_TRUE(channel.connected());
        const orktest::Answer answer =
            channel.connect("c1", orktest::tokenOf("u1", "first-Passw0rd"), "app", profile);
        ASSERT_EQ("connectionEstablished", answer.method);
        ClientConnection connection(channel, answer.guid);
        ASSERT_EQ("initFinished", connection.init().method);
        const Message created = connection.createSession("ctx", "T");
        ASSERT_EQ("sessionCreated", created.method);
        sessionId = created.numbers.at(0);
        ClientSession session(channel, created.names.at(0));
        ASSERT_TRUE(session.init());
        EXPECT_EQ("initFinished", session.log().next().method);
        // Each answer is read before the next task is sent, so every taskSubmitted belongs to the
        // task just submitted.
        for (const char* task : {"t1", "t2", "t3"}) {
            ASSERT_TRUE(session.submitTask(task));
            EXPECT_EQ("taskSubmitted", session.log().next().method);
        }
        ASSERT_TRUE(session.close(0));
        // The three tasks and the session reach the history worker.
        EXPECT_TRUE(testing_util::eventually(
            [&] {
                const std::string log = ork->log();
                // The worker's exit line is counted afresh from the whole log on each poll. Three
                // tasks and one session make four, and waiting for them keeps the stop from
                // overtaking the worker.
                size_t handled = 0;
                for (size_t at = log.find("HistoryManager::logNext exit"); at != std::string::npos;
                     at = log.find("HistoryManager::logNext exit", at + 1))
                    ++handled;
                return handled >= 4;
            },
            30000))
            << ork->log();
    }
    tranzo::fini();
    ASSERT_EQ(0, ork->stop(SIGTERM));

    // Records are gathered over all matching files, so the counts below hold even if a kind is
    // spread over several files.
    std::vector<std::vector<std::string>> sessions;
    std::vector<std::vector<std::string>> tasks;
    DIR* listing = ::opendir(folder.c_str());
    ASSERT_NE(nullptr, listing);
    while (dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name[0] == '.') continue;
        SCOPED_TRACE(name);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and whatever follows in the name is accepted.
        const bool isSession = name.rfind("app_session.kelodb", 0) == 0;
        const bool isTask = name.rfind("app_task.kelodb", 0) == 0;
        if (!isSession && !isTask) continue;
        const std::string text = testing_util::readFile(folder + "/" + name);
        EXPECT_EQ(0u, text.find(HEADER));
        struct stat status;
        ASSERT_EQ(0, ::stat((folder + "/" + name).c_str(), &status));
        // The mask drops the file type and keeps the permission bits: the owner may read and
        // write, nobody else has access.
        EXPECT_EQ(0600u, status.st_mode & 0777);
        for (const auto& record : recordsOf(text)) (isSession ? sessions : tasks).push_back(record);
    }
    ::closedir(listing);
    // This has to be an ASSERT, because the lines below index the first session record.
    ASSERT_EQ(1u, sessions.size()) << ork->log();
    EXPECT_EQ(34u, sessions[0].size());
    EXPECT_EQ(std::to_string(sessionId), sessions[0][0]);
    ASSERT_EQ(3u, tasks.size());
    for (const auto& task : tasks) {
        EXPECT_EQ(18u, task.size());
        // The session id is the first column of a session's record but the second of a task's. The
        // column count above does not end the test when it fails, so at() is used to throw on a
        // record that is too short.
        EXPECT_EQ(std::to_string(sessionId), task.at(1));
    }
}

}  // namespace
