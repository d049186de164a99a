#ifndef TESTING_SCOPEDENV_H
#define TESTING_SCOPEDENV_H

#include <string>

namespace testing_util {

// Sets (or, given null, unsets) one environment variable until the end of the
// scope, then restores what was there before.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_;
};

}  // namespace testing_util

#endif
