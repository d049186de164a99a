#ifndef TESTING_STATUSKEEPINGSCRIPT_H
#define TESTING_STATUSKEEPINGSCRIPT_H

#include <string>

namespace testing_util {

// A shell script that runs the program with its arguments, then writes the
// program's exit status to statusFile ("0\n" and so on) aside and renames
// it, so that a test waiting for the file's name reads the status whole.
inline std::string statusKeepingScript(const std::string& program, const std::string& statusFile) {
    return "#!/bin/sh\n\"" + program + "\" \"$@\"\necho $? > \"" + statusFile + ".part\" && mv \"" + statusFile +
           ".part\" \"" + statusFile + "\"\n";
}

}  // namespace testing_util

#endif
