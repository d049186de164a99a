#include "testing/fakerepository/FakeRepository.h"

#include "testing/Eventually.h"

#include <sstream>

namespace testing_util {

FakeRepository::FakeRepository() : output_(folder_.file("fake_repository.out")) {
    process_.reset(new ChildProcess({program()}, {}, "", output_));
}

FakeRepository::~FakeRepository() { process_.reset(); }

std::string FakeRepository::program() { return FAKE_REPOSITORY_PROGRAM; }

std::vector<std::string> FakeRepository::lines() const {
    const std::string all = readFile(output_);
    std::vector<std::string> result;
    std::istringstream text(all);
    for (std::string line; std::getline(text, line);) result.push_back(line);
    // A line still being written is not a line yet.
    if (!all.empty() && all.back() != '\n' && !result.empty()) result.pop_back();
    return result;
}

std::string FakeRepository::address(int timeoutMs) const {
    std::string found;
    eventually(
        [&] {
            for (const std::string& line : lines())
                if (line.compare(0, 10, "listening ") == 0) {
                    found = line.substr(10);
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool FakeRepository::command(const std::string& text, int timeoutMs) {
    size_t before = 0;
    for (const std::string& line : lines()) before += line == "done " + text;
    if (!process_->writeInput(text + "\n")) return false;
    return eventually(
        [&] {
            size_t seen = 0;
            for (const std::string& line : lines()) seen += line == "done " + text;
            return seen > before;
        },
        timeoutMs);
}

std::vector<std::string> FakeRepository::requests() const {
    std::vector<std::string> result;
    for (const std::string& line : lines())
        if (line.compare(0, 8, "request ") == 0) result.push_back(line.substr(8));
    return result;
}

bool FakeRepository::waitRequests(size_t count, int timeoutMs) const {
    return eventually([&] { return requests().size() >= count; }, timeoutMs);
}

}  // namespace testing_util
