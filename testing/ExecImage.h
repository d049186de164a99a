#ifndef TESTING_EXECIMAGE_H
#define TESTING_EXECIMAGE_H

#include <map>
#include <string>
#include <vector>

namespace testing_util {

// The arguments and the environment of a program that a forked child of a
// test executes, made before the fork. A test process has threads (stubs,
// servers, loggers), and the child of such a process may call only
// async-signal-safe functions until it executes the program: an allocation
// there can wait forever on an allocator lock that a thread of the parent
// held at the fork.
class ExecImage {
public:
    // argv[0] is the program's path (no search of PATH). env changes this
    // process's environment: a variable whose value is unsetMark is left out.
    ExecImage(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& unsetMark);
    ExecImage(const ExecImage&) = delete;
    ExecImage& operator=(const ExecImage&) = delete;

    // In the child: executes the program. Returns only when that failed.
    void exec() const;

private:
    std::vector<std::string> argvText_;
    std::vector<std::string> envText_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace testing_util

#endif
