#ifndef BAX_TESTS_BAXSTACK_H
#define BAX_TESTS_BAXSTACK_H

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The real bax program: a fresh folder with KELO_HOME "home" whose logging
// configuration writes every line to home/logs/bax.log, the event-file
// plug-in writing to events.txt, and the fake orchestration library.
namespace bax_test {

using testing_util::eventually;
using testing_util::readFile;
using testing_util::TempDir;

std::string hostName();
std::string text(int32_t id, const std::vector<std::string>& texts = {});
bool nothingListensOn(int port);

class BaxStackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Runs bax under the program name "bax" in the work folder (standard
    // output to `output`, standard error to `errors`). A variable given ""
    // is unset; KELO_HOME is "home" unless the map says otherwise.
    void start(const std::vector<std::string>& options, std::map<std::string, std::string> env = {});
    // start, then the exit status (-1 when it did not end in time).
    int run(const std::vector<std::string>& options, std::map<std::string, std::string> env = {});
    // Waits until standard error holds message 85001.
    bool waitStarted(int timeoutMs = 20000);
    // SIGTERM, then the exit status.
    int stop();
    std::string log() const { return readFile(logFile); }
    bool logHas(const std::string& fragment, int timeoutMs = 5000) const;
    std::string events() const { return readFile(eventFile); }

    TempDir stack;
    std::string work = stack.file("work");
    std::string home = stack.file("home");
    std::string logFile = stack.file("home/logs/bax.log");
    std::string eventFile = stack.file("events.txt");
    std::string output = stack.file("bax.out");
    std::string errors = stack.file("bax.err");
    std::string logConfig = stack.file("home/conf/bax.log4j.properties");
    testing_util::FakeRud rud;
    std::unique_ptr<testing_util::ChildProcess> bax;
};

}  // namespace bax_test

#endif
