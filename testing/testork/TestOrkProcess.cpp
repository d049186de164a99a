#include "testing/testork/TestOrkProcess.h"

#include "testing/Eventually.h"

#include <sstream>

namespace testing_util {

TestOrkProcess::TestOrkProcess(const std::string& orkId, const std::string& directorUrl,
                               const std::string& application)
    : TestOrkProcess(std::vector<std::string>{program(), "-i", orkId, "-u", directorUrl, "-a", application}) {}

TestOrkProcess::TestOrkProcess(const std::vector<std::string>& argv) : output_(folder_.file("test_ork.out")) {
    process_.reset(new ChildProcess(argv, {}, "", output_));
}

TestOrkProcess::~TestOrkProcess() { process_.reset(); }

std::string TestOrkProcess::program() { return TEST_ORK_PROGRAM; }

std::vector<std::string> TestOrkProcess::lines() const {
    std::vector<std::string> result;
    std::istringstream text(readFile(output_));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    // A line still being written is not a line yet.
    const std::string all = readFile(output_);
    if (!all.empty() && all.back() != '\n' && !result.empty()) result.pop_back();
    return result;
}

std::string TestOrkProcess::waitLine(const std::string& prefix, int timeoutMs, size_t from) const {
    std::string found;
    eventually(
        [&] {
            const std::vector<std::string> all = lines();
            for (size_t i = from; i < all.size(); ++i)
                if (all[i].compare(0, prefix.size(), prefix) == 0) {
                    found = all[i];
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool TestOrkProcess::waitExact(const std::string& line, size_t count, int timeoutMs) const {
    return eventually(
        [&] {
            size_t seen = 0;
            for (const std::string& l : lines()) seen += l == line;
            return seen >= count;
        },
        timeoutMs);
}

std::vector<std::string> TestOrkProcess::linesStarting(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> result;
    for (const std::string& line : lines())
        for (const std::string& prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) {
                result.push_back(line);
                break;
            }
    return result;
}

int TestOrkProcess::command(const std::string& text, int timeoutMs) {
    const size_t before = lines().size();
    if (!process_->writeInput(text + "\n")) return -1000;
    const std::string done = waitLine("done " + text + " ", timeoutMs, before);
    if (done.empty()) return -1000;
    return std::stoi(done.substr(done.rfind(' ') + 1));
}

std::string TestOrkProcess::url(int timeoutMs) const {
    const std::string line = waitLine("listening ", timeoutMs);
    return line.empty() ? "" : line.substr(10);
}

}  // namespace testing_util
