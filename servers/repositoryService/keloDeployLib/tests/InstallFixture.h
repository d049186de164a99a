#ifndef KELODEPLOY_TESTS_INSTALLFIXTURE_H
#define KELODEPLOY_TESTS_INSTALLFIXTURE_H

#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A fresh temporary folder (TMPDIR) and installation root (KELO_HOME) per
// test, the message catalogue, and archives made with the system's tools.
namespace install_test {

using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

// Runs the shell line in the folder; its exit status.
inline int sh(const std::string& folder, const std::string& line) {
    const int status = std::system(("cd '" + folder + "' && (" + line + ") >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool isDir(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "0xc701540e" of a code.
inline std::string hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

class InstallFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    // The folder "name" under the sources folder, with the files (path, content).
    std::string source(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string folder = sources.file(name);
        ::mkdir(folder.c_str(), 0755);
        for (const auto& file : files) {
            const std::string path = folder + "/" + file.first;
            const size_t slash = file.first.rfind('/');
            if (slash != std::string::npos) sh(folder, "mkdir -p '" + file.first.substr(0, slash) + "'");
            writeFile(path, file.second);
        }
        return folder;
    }
    // A gzipped tar of the folder's content, named archiveName in the archives folder.
    std::string tarGz(const std::string& folder, const std::string& archiveName) {
        const std::string archive = archives.file(archiveName);
        EXPECT_EQ(0, sh(folder, "tar czf '" + archive + "' ."));
        return archive;
    }
    // The lines the runners copied from "install.log" into the log.
    std::string copiedOutput() const {
        std::string text;
        for (const auto& line : deployLog.lines()) text += line.message + "\n";
        return text;
    }

    testing_util::TempDir temp;
    testing_util::TempDir home;
    testing_util::TempDir sources;
    testing_util::TempDir archives;
    testing_util::ScopedEnv tmpdir{"TMPDIR", temp.path().c_str()};
    testing_util::ScopedEnv keloHome{"KELO_HOME", home.path().c_str()};
    testing_util::LogCollector deployLog{"CLI.dpl.deployutils"};
};

}  // namespace install_test

#endif
