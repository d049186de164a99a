#include "testing/fakerud/FakeState.h"

#include "testing/fakerud/FakeRecords.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fakerud {

namespace {
thread_local int32_t errorNumber = 0;

std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

int32_t* errorLocation() { return &errorNumber; }

std::string scriptPath() { return environment("FAKE_RUD_SCRIPT"); }

TraceLine::TraceLine(const std::string& function) : line_(function) {}

TraceLine& TraceLine::field(const std::string& key, const std::string& value) {
    line_ += "\t" + key + "=" + escaped(value);
    return *this;
}

TraceLine& TraceLine::text(const std::string& key, const char* value) { return field(key, value ? value : "(null)"); }

TraceLine& TraceLine::number(const std::string& key, long long value) { return field(key, std::to_string(value)); }

void TraceLine::write() const {
    const std::string path = environment("FAKE_RUD_TRACE");
    if (path.empty()) return;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = line_ + "\n";
    // One write per line keeps lines of different threads whole.
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

Call::Call(const char* function) : trace_(function) { scripted_ = State::instance().takeAnswer(function, answer_); }

Call::Call(const char* function, const std::string& narrowerKey) : trace_(function) {
    scripted_ = State::instance().takeAnswer(narrowerKey, answer_) || State::instance().takeAnswer(function, answer_);
}

int Call::finish(int result, int32_t error) {
    trace_.number("result", result).number("errno", error).write();
    // Traced first, so that a test sees the call it holds; bounded, so that a
    // test that never lets go cannot hold its program for good.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!answer_.hold.empty() && access(answer_.hold.c_str(), F_OK) != 0 &&
           std::chrono::steady_clock::now() < until)
        usleep(10000);
    errorNumber = error;
    return result;
}

State& State::instance() {
    static State state;
    return state;
}

State::~State() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (events_.joinable()) events_.join();
}

void State::followScript(const std::string& path) {
    if (path == scriptPath_) return;
    scriptPath_ = path;
    answersUsed_.clear();
    firesDone_ = 0;
}

rud_handle* State::openHandle() {
    std::lock_guard<std::mutex> guard(mutex_);
    return new rud_handle{nextHandle_++};
}

void State::closeHandle(rud_handle* handle) { delete handle; }

void State::registerClient(const rud_handle* handle, const rud_registration& registration) {
    std::lock_guard<std::mutex> guard(mutex_);
    Client client{handle->id, {}};
    if (registration.callbacks) client.callbacks = *registration.callbacks;
    clients_[registration.name] = client;
    startEvents();
}

void State::unregisterClient(const rud_handle* handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if (it->second.handleId == handle->id) {
            clients_.erase(it);
            return;
        }
}

bool State::takeAnswer(const std::string& function, Answer& answer) {
    const std::string path = scriptPath();
    const Script script = readScript(path);
    std::lock_guard<std::mutex> guard(mutex_);
    followScript(path);
    auto lines = script.answers.find(function);
    size_t& used = answersUsed_[function];
    if (lines != script.answers.end() && used < lines->second.size()) {
        answer = lines->second[used++];
        return true;
    }
    auto fallback = script.defaults.find(function);
    if (fallback == script.defaults.end()) return false;
    answer = fallback->second;
    return true;
}

int State::nextNumber() {
    std::lock_guard<std::mutex> guard(mutex_);
    return nextNumber_++;
}

void State::keep(std::shared_ptr<void> memory) {
    std::lock_guard<std::mutex> guard(mutex_);
    kept_.push_back(std::move(memory));
}

void State::startEvents() {
    if (!events_.joinable()) events_ = std::thread([this] { runEvents(); });
}

// Fire lines run in file order; a line waits until its client has registered.
void State::runEvents() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        const std::string path = scriptPath();
        const Script script = readScript(path);
        lock.lock();
        // A test may have named another script while this one was read; taking
        // the stale one would start the new one's answers over.
        if (scriptPath() != path) continue;
        followScript(path);
        while (!stopping_ && firesDone_ < script.fires.size()) {
            const Tokens& words = script.fires[firesDone_].second;
            auto client = clients_.find(words[0]);
            if (client == clients_.end()) break;
            const rud_callbacks callbacks = client->second.callbacks;
            ++firesDone_;
            lock.unlock();
            int result = 0;
            bool called = callCallback(callbacks, words[0], Tokens(words.begin() + 1, words.end()), result);
            TraceLine line("callback");
            line.field("entry", words.size() > 1 ? words[1] : "").field("client", words[0]);
            if (called)
                line.number("result", result);
            else
                line.field("result", "(none)");
            line.write();
            lock.lock();
            if (scriptPath_ != path) break;
        }
        stop_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping_.load(); });
    }
}

}  // namespace fakerud
