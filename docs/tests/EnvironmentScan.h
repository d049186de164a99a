#ifndef DOCS_TESTS_ENVIRONMENTSCAN_H
#define DOCS_TESTS_ENVIRONMENTSCAN_H

#include <filesystem>
#include <map>
#include <string>

namespace docs {

// Every environment variable the system's code reads (tests and test
// helpers left out), each with a file that reads it: getenv calls with a
// literal name, the environment readers' calls, names kept in constants and
// passed to them, the settings tables the environment overrides, Java's
// System.getenv and the scripts' ${NAME:-default}.
std::map<std::string, std::string> environmentVariablesRead(const std::filesystem::path& sourceDir);

}  // namespace docs

#endif
