/*
 * Copies the old value before changing the variable, and keeps "set but empty" apart from "not
 * set", so that the destructor can set or unset it.
 */
#include "testing/ScopedEnv.h"

#include <cstdlib>

namespace testing_util {

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
    const char* old = std::getenv(name.c_str());
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace testing_util
