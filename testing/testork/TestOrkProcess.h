#ifndef TESTING_TESTORK_TESTORKPROCESS_H
#define TESTING_TESTORK_TESTORKPROCESS_H

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_util {

// The test session manager (test_ork.cpp) as a child process of a test: its
// output lines, the commands sent to it and their results.
class TestOrkProcess {
public:
    // Starts test_ork with the ork id, the director's registration URL and
    // the application; its output goes to a file of its own.
    TestOrkProcess(const std::string& orkId, const std::string& directorUrl, const std::string& application);
    // Starts it with a whole command line as the director would run it
    // (the program's path first).
    explicit TestOrkProcess(const std::vector<std::string>& argv);
    ~TestOrkProcess();

    std::vector<std::string> lines() const;
    // The first line starting with the prefix (after the first `from`
    // lines), or "" when none came in time.
    std::string waitLine(const std::string& prefix, int timeoutMs = 10000, size_t from = 0) const;
    // True once the exact line came count times.
    bool waitExact(const std::string& line, size_t count = 1, int timeoutMs = 10000) const;
    // The lines that start with one of the prefixes, in order.
    std::vector<std::string> linesStarting(const std::vector<std::string>& prefixes) const;
    // Sends the command and waits for its "done" line: the command's result,
    // or -1000 when it did not come.
    int command(const std::string& text, int timeoutMs = 10000);
    // "host:port" of its listener ("" until it listens).
    std::string url(int timeoutMs = 10000) const;
    pid_t pid() const { return process_->pid(); }
    void stop() { process_->stop(); }

    // The program's path.
    static std::string program();

private:
    TempDir folder_;
    std::string output_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_util

#endif
