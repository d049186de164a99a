#include "platform/guard/tests/FakePluginScript.h"

#include <algorithm>
#include <mutex>

namespace fake_plugin {

namespace {
std::mutex lock;
Script script;
std::vector<std::string> recorded;
int loadCount = 0;
}  // namespace

void reset(const Script& given) {
    std::lock_guard<std::mutex> guard(lock);
    script = given;
    recorded.clear();
    loadCount = 0;
}

Script current() {
    std::lock_guard<std::mutex> guard(lock);
    return script;
}

void setAnswer(int slot, int value) {
    std::lock_guard<std::mutex> guard(lock);
    script.answers.emplace(script.answers.begin(), slot, value);
}

std::vector<std::string> calls() {
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

size_t count(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    return std::count(recorded.begin(), recorded.end(), name);
}

int loads() {
    std::lock_guard<std::mutex> guard(lock);
    return loadCount;
}

void record(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock);
    recorded.push_back(call);
}

int answer(int slot, int fallback) {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& entry : script.answers)
        if (entry.first == slot) return entry.second;
    return fallback;
}

void countLoad() {
    std::lock_guard<std::mutex> guard(lock);
    ++loadCount;
}

}  // namespace fake_plugin
