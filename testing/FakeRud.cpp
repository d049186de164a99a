/*
 * Scripts the fake library and reads back what it was called with, using two files in a temporary
 * folder. The constructor publishes both paths in the environment; script() appends lines to one
 * file, and calls() parses the other, one line a call. The trace is read afresh at each query, so
 * waitForCalls() simply repeats the query until enough calls are there.
 */
#include "testing/FakeRud.h"

#include "testing/Eventually.h"

#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace testing_util {

namespace {

// Undoes the escapes that keep tabs and line breaks out of a trace value. An unknown escape yields
// its second character, so a doubled backslash gives one; a lone backslash at the end stays.
std::string unescaped(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

// Splits at tabs: the first part is the function, the others are key=value fields. A value may
// contain '=', as the first one splits: "env=A=1" gives the key "env" and the value "A=1".
FakeRudCall parseLine(const std::string& line) {
    FakeRudCall call;
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t tab = line.find('\t', start);
        const std::string part = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (first) {
            call.function = part;
            first = false;
        } else {
            // A part without '=' becomes a key with an empty value, which has() tells apart from a
            // missing key.
            const size_t equals = part.find('=');
            call.fields.emplace_back(part.substr(0, equals),
                                     equals == std::string::npos ? "" : unescaped(part.substr(equals + 1)));
        }
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return call;
}

}  // namespace

std::string FakeRudCall::get(const std::string& key) const {
    for (const auto& field : fields)
        if (field.first == key) return field.second;
    return "";
}

bool FakeRudCall::has(const std::string& key) const {
    for (const auto& field : fields)
        if (field.first == key) return true;
    return false;
}

std::vector<std::string> FakeRudCall::all(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& field : fields)
        if (field.first == key) values.push_back(field.second);
    return values;
}

FakeRud::FakeRud() : scriptPath_(dir_.file("script")), tracePath_(dir_.file("trace")) {
    // The script file must exist from the start, because script() opens it without O_CREAT.
    writeFile(scriptPath_, "");
    scriptEnv_.reset(new ScopedEnv("FAKE_RUD_SCRIPT", scriptPath_.c_str()));
    traceEnv_.reset(new ScopedEnv("FAKE_RUD_TRACE", tracePath_.c_str()));
}

// The fake's error texts tell it from librud.so.
bool FakeRud::loaded() {
    // Looks the function up at run time, so this also works, and returns false, in a process that
    // has no such symbol.
    auto strerror = reinterpret_cast<const char* (*)(int32_t)>(dlsym(RTLD_DEFAULT, "rud_strerror"));
    return strerror && std::string(strerror(1)).rfind("fake rud error", 0) == 0;
}

void FakeRud::script(const std::string& line) {
    // One write per line: the fake never reads half a line.
    const std::string text = line + "\n";
    // O_APPEND puts each line at the file's current end.
    int fd = open(scriptPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

std::vector<FakeRudCall> FakeRud::calls() const {
    std::vector<FakeRudCall> found;
    // Before the first traced call the file may not exist; the list is then empty.
    std::ifstream in(tracePath_);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) found.push_back(parseLine(line));
    return found;
}

std::vector<FakeRudCall> FakeRud::calls(const std::string& function) const {
    std::vector<FakeRudCall> found;
    for (FakeRudCall& call : calls())
        if (call.function == function) found.push_back(call);
    return found;
}

bool FakeRud::waitForCalls(const std::string& function, size_t count, int timeoutMs) const {
    // Counts from the beginning of the trace, so calls made before the wait count too.
    return eventually([&] { return calls(function).size() >= count; }, timeoutMs);
}

}  // namespace testing_util
