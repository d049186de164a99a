#include "base/ResourceFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vor {

namespace {

std::string keloHome() {
    const char* home = std::getenv("KELO_HOME");
    return home ? home : "";
}

}  // namespace

std::string resourceFilePath() {
    const std::string home = keloHome();
    return home.empty() ? std::string("rud_resource.conf") : home + "/conf/rud_resource.conf";
}

std::string resourceFileProblem() {
    const std::string path = resourceFilePath();
    if (::access(path.c_str(), R_OK) == 0) return std::string();
    if (keloHome().empty())
        return "KELO_HOME is not set: set it to the stack folder (the one whose conf/rud_resource.conf lists the "
               "stack).";
    const int error = errno;
    return "The resource file " + path + " cannot be read (" + std::strerror(error) +
           "): set KELO_HOME to the stack folder.";
}

}  // namespace vor
