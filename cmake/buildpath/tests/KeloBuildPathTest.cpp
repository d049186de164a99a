// Paths the build compiles relative to the roots come back whole at run time, and the resolver
// keeps every text it hands out.
#include "cmake/buildpath/KeloBuildPath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : "";
}

std::string ownProgram() {
    char self[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
}

// The folder part of the source file's path, as the build compiled the definition.
std::string sourceFolder() {
    const std::string source = OWN_SOURCE;
    return source.substr(0, source.rfind('/'));
}

TEST(KeloBuildPathTest, RewrittenDefinitionsNameTheFilesOfThisClone) {
    // A source file and a built file, each through its own root.
    std::ifstream own(OWN_SOURCE);
    std::string firstLine;
    std::getline(own, firstLine);
    EXPECT_EQ("// Paths the build compiles relative to the roots come back whole at run time, and the resolver",
              firstLine);
    EXPECT_EQ(realPath(ownProgram()), realPath(OWN_PROGRAM));
    // A list of two: both marks are replaced.
    const std::string folders = OWN_FOLDERS;
    const size_t colon = folders.find(':');
    ASSERT_NE(std::string::npos, colon) << folders;
    const std::string program = realPath(ownProgram());
    EXPECT_EQ(program.substr(0, program.rfind('/')), realPath(folders.substr(0, colon)));
    EXPECT_EQ(realPath(sourceFolder()), realPath(folders.substr(colon + 1)));
}

TEST(KeloBuildPathTest, MarksAnywhereInTheTextAreReplaced) {
    const std::string build = kelo_build_path(KELO_BUILD_MARK);
    const std::string source = kelo_build_path(KELO_SOURCE_MARK);
    ASSERT_FALSE(build.empty());
    ASSERT_FALSE(source.empty());
    struct Case {
        std::string rooted;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"/usr/bin/env", "/usr/bin/env"},
        {"@kelo", "@kelo"},
        {std::string("x") + KELO_BUILD_MARK + KELO_SOURCE_MARK + "y", "x" + build + source + "y"},
        {std::string(KELO_SOURCE_MARK) + "/a:" + KELO_SOURCE_MARK, source + "/a:" + source},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, kelo_build_path(c.rooted.c_str())) << c.rooted;
}

TEST(KeloBuildPathTest, TheSameTextGivesTheSamePointerOnEveryThread) {
    const std::string rooted = std::string(KELO_BUILD_MARK) + "/shared";
    const char* first = kelo_build_path(rooted.c_str());
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread also resolves texts of its own, so the list grows while others read it.
            for (int n = 0; n < 100; ++n)
                kelo_build_path((rooted + std::to_string(i) + "-" + std::to_string(n)).c_str());
            seen[i] = kelo_build_path(rooted.c_str());
        });
    for (std::thread& t : threads)
        t.join();
    for (const char* p : seen)
        EXPECT_EQ(first, p);
    EXPECT_NE(first, kelo_build_path((rooted + "0-0").c_str()));
    EXPECT_STREQ((std::string(kelo_build_path(KELO_BUILD_MARK)) + "/shared0-0").c_str(),
                 kelo_build_path((rooted + "0-0").c_str()));
}

}  // namespace
