#ifndef TESTING_FAKERUD_H
#define TESTING_FAKERUD_H

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_util {

// One call the fake orchestration library traced: the function and its
// fields in the order written (a key may repeat, as "env" or "host" do).
struct FakeRudCall {
    std::string function;
    std::vector<std::pair<std::string, std::string>> fields;

    // The first field of the key; empty when there is none.
    std::string get(const std::string& key) const;
    bool has(const std::string& key) const;
    std::vector<std::string> all(const std::string& key) const;
};

// Drives the fake orchestration library (testing/fakerud/README.md): a fresh
// script and trace file in a folder of their own, named in FAKE_RUD_SCRIPT
// and FAKE_RUD_TRACE while the object lives (children started meanwhile
// inherit them).
class FakeRud {
public:
    FakeRud();
    FakeRud(const FakeRud&) = delete;
    FakeRud& operator=(const FakeRud&) = delete;

    // True when this process runs against the fake, not librud.so.
    static bool loaded();

    // Appends one line to the script; the fake reads it at its next call.
    void script(const std::string& line);
    std::vector<FakeRudCall> calls() const;
    std::vector<FakeRudCall> calls(const std::string& function) const;
    // True once the trace holds at least count calls of the function.
    bool waitForCalls(const std::string& function, size_t count, int timeoutMs = 5000) const;

    const std::string& scriptPath() const { return scriptPath_; }
    const std::string& tracePath() const { return tracePath_; }

private:
    TempDir dir_;
    std::string scriptPath_;
    std::string tracePath_;
    std::unique_ptr<ScopedEnv> scriptEnv_;
    std::unique_ptr<ScopedEnv> traceEnv_;
};

}  // namespace testing_util

#endif
