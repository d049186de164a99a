/*
 * Builds the argument and environment arrays for execve() from strings the object owns, so that
 * exec() needs no allocation.
 */
#include "testing/ExecImage.h"

#include <unistd.h>

extern char** environ;

namespace testing_util {

ExecImage::ExecImage(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& unsetMark)
    : argvText_(argv) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        if (env.count(text.substr(0, text.find('='))) == 0) envText_.push_back(text);
    }
    for (const auto& [name, value] : env)
        if (value != unsetMark) envText_.push_back(name + "=" + value);
    // Pointers are taken once the string vectors are complete: a later push_back could move the
    // strings and leave them dangling.
    for (std::string& text : argvText_) argv_.push_back(&text[0]);
    argv_.push_back(nullptr);
    for (std::string& text : envText_) envp_.push_back(&text[0]);
    envp_.push_back(nullptr);
}

void ExecImage::exec() const {
    // execve() returns only on failure.
    if (!argv_.empty() && argv_[0]) execve(argv_[0], argv_.data(), envp_.data());
}

}  // namespace testing_util
