#ifndef TESTING_OTHERUSERCOPY_H
#define TESTING_OTHERUSERCOPY_H

#include <string>

namespace testing_util {

// For running a built program as another user (nobody) when the build lies
// in a folder that other users cannot enter: copies the program, and every
// library it loads from such a folder, into the folder given (which they
// must be able to enter and read). Run the copy with LD_LIBRARY_PATH set to
// that folder. The copy's path; throws when the program cannot be copied.
std::string copyForOtherUsers(const std::string& program, const std::string& folder);

// Whether every folder above the path may be entered by other users and the
// file itself be read by them.
bool readableByOthers(const std::string& path);

}  // namespace testing_util

#endif
