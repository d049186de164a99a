#ifndef ANK_BASE_TESTS_INCHILD_H
#define ANK_BASE_TESTS_INCHILD_H

// The base library keeps process-wide state that is set once (configuration,
// caches, unit for limits): such cases run in a forked child (runInChild),
// or in a fresh one when what earlier cases set up must not be inherited
// (runInFreshChild).

#include "testing/RunInChild.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace ankbase_test {

// The base library's log writes a line that repeats its last one only as a
// count: a line of the case's own first, so that the case's next line is
// written whatever an earlier case (or run of it) wrote last.
inline void startLogAfresh(const char* caseName) { rud_logMessage(LOG_ERR, "%s: starts", caseName); }

using testing_util::runInChild;
using testing_util::runInFreshChild;

// Standard error of the calling process goes to a file until the end of
// the scope; text() reads what was written.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrToFile() {
        restore();
        unlink(path_.c_str());
    }
    std::string text() {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

private:
    std::string path_;
    int saved_ = -1;
};

}  // namespace ankbase_test

#endif
