/*
 * Starts a program with fork and exec, feeds its standard input through a pipe and collects its
 * exit status. The constructor prepares arguments and environment before the fork, so the child
 * only redirects, changes folder and executes. wait() polls for the end and keeps the status in
 * status_, which tells stop() and later waits that the process has been reaped.
 */
#include "testing/ChildProcess.h"

#include "testing/ExecImage.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_util {

bool processRuns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one that ends it; the state letter follows after one space.
    const std::string::size_type close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                           const std::string& workDir, const std::string& outputFile) {
    // An empty value leaves the variable out.
    const ExecImage image(argv, env, "");
    int pipeFds[2];
    // Close-on-exec keeps the pipe's write end out of executed programs; a copy left open there
    // would keep the child from ever seeing end of file. The dup2() copy on descriptor 0 does not
    // inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(pipeFds[0], 0);
        if (!outputFile.empty()) {
            int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
        }
        // _exit() skips the exit handlers and stdio buffers copied from the test process.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        image.exec();
        _exit(127);
    }
    close(pipeFds[0]);
    inputFd_ = pipeFds[1];
}

ChildProcess::~ChildProcess() {
    // End of input comes first, so a child that reads to the end can finish by itself.
    closeInput();
    stop();
}

bool ChildProcess::writeInput(const std::string& text) {
    size_t done = 0;
    // write() may take a part of the text, so the loop goes on from what was done.
    while (inputFd_ >= 0 && done < text.size()) {
        ssize_t count = write(inputFd_, text.data() + done, text.size() - done);
        if (count <= 0) return false;
        done += count;
    }
    return inputFd_ >= 0;
}

void ChildProcess::closeInput() {
    if (inputFd_ >= 0) close(inputFd_);
    inputFd_ = -1;
}

int ChildProcess::wait(int timeoutMs) {
    // A reaped child cannot be waited for again, so the stored status answers later calls.
    if (status_ >= 0 || pid_ <= 0) return status_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int raw = 0;
        pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::stop() {
    // Once the child is reaped its pid may belong to another process and must not be signalled.
    if (pid_ <= 0 || status_ >= 0) return;
    kill(pid_, SIGTERM);
    // A daemon on a loaded machine may need a while to stop in order; killed
    // early, it would leave its own children running.
    if (wait(10000) < 0) {
        kill(pid_, SIGKILL);
        wait(5000);
    }
}

}  // namespace testing_util
