#ifndef KELODEPLOY_TESTS_DEPLOYCLIENT_H
#define KELODEPLOY_TESTS_DEPLOYCLIENT_H

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Runs the plain C caller (deploy_client.c) with the steps and returns the
// lines it printed; KELO_HOME, and TMPDIR unless the caller gives one, are a
// fresh folder, so its log file and its install commands' log folder stay there.
namespace deploy_test {

inline std::vector<std::string> runClient(const std::vector<std::string>& steps,
                                          std::map<std::string, std::string> env = {}) {
    testing_util::TempDir folder;
    std::vector<std::string> argv = {DEPLOY_CLIENT_PROGRAM};
    argv.insert(argv.end(), steps.begin(), steps.end());
    env.emplace("KELO_HOME", folder.path());
    env.emplace("TMPDIR", folder.path());
    testing_util::ChildProcess client(argv, env, folder.path(), folder.file("out"));
    const int status = client.wait(120000);
    std::vector<std::string> lines;
    std::istringstream text(testing_util::readFile(folder.file("out")));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (status != 0) lines.push_back("exit " + std::to_string(status));
    return lines;
}

inline std::string randomBytes(size_t size, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// "0x90014c28" of a code.
inline std::string hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

}  // namespace deploy_test

#endif
