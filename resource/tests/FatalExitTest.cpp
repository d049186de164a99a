// The conditions on which the resource manager ends its process, each in a
// child process: the WARN line that says why comes first, then status 1.
#include "testing/ChildProcess.h"
#include "testing/FakeRud.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing_util::ChildProcess;
using testing_util::FakeRud;
using testing_util::TempDir;

std::string lastWarning(const std::string& output) {
    std::istringstream in(output);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("WARN ", 0) == 0) last = line.substr(5);
    return last;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FatalExitTest, EachConditionEndsTheProcessAfterSayingWhy) {
    struct Case {
        const char* mode;
        std::vector<std::string> script;
        std::string warningEnd;
    } cases[] = {
        {"daemon-down", {"answer rud_register2 -1 25"},
         "the error message returned from RUD is: fake rud error 25exiting now."},
        {"logon-refused", {"answer rud_logon -1 12"}, "reason : fake rud error 12. Exiting now."},
        {"connection-failed", {}, "The connection of orchestration client  failed with code 7; exiting now."},
        // Registration and refresh log on; the check after the refresh does not.
        {"logon-check",
         {"answer rud_logon 0 0", "answer rud_logon 0 0", "answer rud_logon -1 12"},
         "The logon check with the renewed service credential failed."},
    };
    for (const Case& c : cases) {
        FakeRud fake;
        for (const std::string& line : c.script) fake.script(line);
        TempDir dir;
        const std::string output = dir.file("output");
        ChildProcess probe({FATAL_EXIT_PROBE, c.mode}, {}, "", output);
        EXPECT_EQ(1, probe.wait()) << c.mode;
        const std::string warning = lastWarning(testing_util::readFile(output));
        EXPECT_TRUE(endsWith(warning, c.warningEnd)) << c.mode << ": " << warning;
        // The probe ran against the fake (LD_LIBRARY_PATH names it for the probe too).
        if (!c.script.empty()) {
            EXPECT_FALSE(fake.calls().empty()) << c.mode;
        }
    }
}

// An allocation the orchestration layer no longer knows ends the process,
// wherever the manager meets it; the DEBUG line says why first.
TEST(FatalExitTest, AVanishedAllocationEndsTheProcess) {
    struct Case {
        const char* mode;
        const char* script;
        std::string line;
    } cases[] = {
        {"release-vanished", "answer rud_release -1 4",
         "DEBUG RUDResManager::rudReleaseInHouseKeeping: Allocation <a1> no longer exists. Exiting process."},
        {"realloc-vanished", "answer rud_realloc -1 4",
         "DEBUG RUDResManager::modifyInHouseKeeping() : Allocation <a1> no longer exists. Exiting process."},
        {"check-vanished", "answer rud_realloc -1 4",
         "DEBUG Exit RUDResManager::checkAllocations() : Allocation <a1> no longer exists. Exiting process."},
    };
    for (const Case& c : cases) {
        FakeRud fake;
        fake.script(c.script);
        TempDir dir;
        const std::string output = dir.file("output");
        ChildProcess probe({FATAL_EXIT_PROBE, c.mode}, {}, "", output);
        EXPECT_EQ(1, probe.wait()) << c.mode;
        const std::string text = testing_util::readFile(output);
        EXPECT_NE(std::string::npos, text.find(c.line + "\n")) << c.mode << ":\n" << text;
    }
}

}  // namespace
