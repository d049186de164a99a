#ifndef TESTING_FAKERUD_FAKESTATE_H
#define TESTING_FAKERUD_FAKESTATE_H

#include "testing/fakerud/FakeScript.h"
#include "solo/librud/rud.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What the fake keeps for the process: handles, registered clients, how far
// each function's answer lines are used, and the thread that calls the
// clients' callbacks for the script's "fire" lines.
struct rud_handle {
    int id;
};

namespace fakerud {

// One trace line: the function, then "key=value" fields, tab-separated, with
// backslash, tab and line end in values written as \\, \t and \n.
class TraceLine {
public:
    explicit TraceLine(const std::string& function);
    TraceLine& field(const std::string& key, const std::string& value);
    // "(null)" for a null text.
    TraceLine& text(const std::string& key, const char* value);
    TraceLine& number(const std::string& key, long long value);
    // Appended to the file FAKE_RUD_TRACE names, when it names one.
    void write() const;

private:
    std::string line_;
};

// One call of the API: takes the call's answer from the script when the call
// begins and writes its trace line, with result and error number, when it ends.
class Call {
public:
    explicit Call(const char* function);
    // The lines of the narrower key (such as "rud_locate:LUM_ADMIN") first,
    // then those of the function.
    Call(const char* function, const std::string& narrowerKey);
    const Answer& answer() const { return answer_; }
    // True when an "answer" or "default" line decided the call.
    bool scripted() const { return scripted_; }
    TraceLine& trace() { return trace_; }
    // Sets the error number, writes the trace line and returns the result.
    int finish(int result, int32_t error);
    // The scripted result and error number.
    int finish() { return finish(answer_.result, answer_.error); }

private:
    Answer answer_;
    bool scripted_ = false;
    TraceLine trace_;
};

class State {
public:
    static State& instance();
    ~State();

    rud_handle* openHandle();
    void closeHandle(rud_handle* handle);
    void registerClient(const rud_handle* handle, const rud_registration& registration);
    void unregisterClient(const rud_handle* handle);
    // The next answer of the function: its next unused "answer" line, else its
    // "default" line; false when the script has neither.
    bool takeAnswer(const std::string& function, Answer& answer);
    // Counts for the ids handed out when the script gives none.
    int nextNumber();
    // Keeps what a registration reply points to until the process ends.
    void keep(std::shared_ptr<void> memory);

private:
    struct Client {
        int handleId;
        rud_callbacks callbacks;
    };

    State() = default;
    // Under mutex_: forgets what belonged to an earlier script file.
    void followScript(const std::string& path);
    void startEvents();
    void runEvents();

    std::mutex mutex_;
    int nextHandle_ = 1;
    int nextNumber_ = 1;
    std::string scriptPath_;
    std::map<std::string, size_t> answersUsed_;
    size_t firesDone_ = 0;
    std::map<std::string, Client> clients_;
    std::vector<std::shared_ptr<void>> kept_;
    std::thread events_;
    std::atomic<bool> stopping_{false};
    std::condition_variable stop_;
};

// The file FAKE_RUD_SCRIPT names; empty when unset.
std::string scriptPath();
// The calling thread's error number.
int32_t* errorLocation();

}  // namespace fakerud

#endif
