// A small execution service for vorexec's tests, on the C++ API's
// container: each task's command line runs with /bin/sh -c, in the
// environment of the session and of the task ("NAME=value" entries, the
// task's last), after the pre-execution and before the post-execution
// command; the task's output is the command's exit code. The command line
// "fail" makes the task fail with FailureException("asked to fail", 7).
#include "ExecutionMessages.h"
#include "kelo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int runShell(const std::string& command, const std::vector<std::string>& environment) {
    const pid_t child = ::fork();
    if (child < 0) throw kelo::FailureException("fork failed", 8);
    if (child == 0) {
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ExecutionContainer : public kelo::ServiceContainer {
public:
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& session) override {
        session_ = vorexec::ExecutionContext();
        session->populateCommonData(session_);
    }
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& task) override {
        vorexec::ExecutionInput input;
        task->populateTaskInput(input);
        const std::string command = input.getCommand() ? *input.getCommand() : "";
        if (command == "fail") throw kelo::FailureException("asked to fail", 7);
        std::vector<std::string> environment = session_.getEnvironment();
        environment.insert(environment.end(), input.getEnvironment().begin(), input.getEnvironment().end());
        for (const std::string* pre : {session_.getPreCommand(), input.getPreCommand()})
            if (pre && !pre->empty()) runShell(*pre, environment);
        vorexec::ExecutionOutput output(runShell(command, environment));
        for (const std::string* post : {input.getPostCommand(), session_.getPostCommand()})
            if (post && !post->empty()) runShell(*post, environment);
        task->setTaskOutput(output);
    }

private:
    vorexec::ExecutionContext session_;
};

}  // namespace

int main() {
    int status = 0;
    try {
        kelo::initialize();
        ExecutionContainer container;
        container.run();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "exception caught ... %s\n", e.what());
        status = 1;
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    return status;
}
