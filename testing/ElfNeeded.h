#ifndef TESTING_ELFNEEDED_H
#define TESTING_ELFNEEDED_H

#include <string>
#include <vector>

namespace testing_util {

// The DT_NEEDED entries of a 64-bit ELF file's dynamic section, read from
// the file itself (no loader involved). Throws when the file is no such ELF.
std::vector<std::string> elfNeededLibraries(const std::string& path);

}  // namespace testing_util

#endif
