// The documentation as a reader meets it: every link and picture leads
// somewhere, the README leads to every page, the code a page shows is the
// code the build compiles, and the configuration reference names every
// environment variable the code reads.
#include "docs/tests/EnvironmentScan.h"
#include "docs/tests/Markdown.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
const fs::path kSource = KELO_SOURCE_DIR;

std::string shown(const fs::path& file) { return fs::relative(file, kSource).string(); }

bool isExternal(const std::string& target) {
    return target.find("://") != std::string::npos || target.compare(0, 7, "mailto:") == 0;
}

TEST(DocsTest, EveryRelativeLinkAndImageResolves) {
    for (const fs::path& file : docs::markdownFiles(kSource)) {
        const std::string text = docs::readText(file);
        for (const docs::Link& link : docs::links(text)) {
            if (isExternal(link.target)) continue;
            const size_t hash = link.target.find('#');
            const std::string path = link.target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : link.target.substr(hash + 1);
            const fs::path target = path.empty() ? file : file.parent_path() / path;
            const std::string where = shown(file) + ":" + std::to_string(link.line) + ": " + link.target;
            if (!fs::exists(target)) {
                ADD_FAILURE() << where << " leads nowhere";
                continue;
            }
            if (!anchor.empty() && target.extension() == ".md") {
                EXPECT_EQ(1u, docs::anchors(docs::readText(target)).count(anchor)) << where << ": no such heading";
            }
        }
    }
}

TEST(DocsTest, ReadmeLeadsToEveryPage) {
    std::set<fs::path> linked;
    for (const docs::Link& link : docs::links(docs::readText(kSource / "README.md")))
        linked.insert(fs::weakly_canonical(kSource / link.target.substr(0, link.target.find('#'))));
    for (const auto& entry : fs::directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md") {
            EXPECT_EQ(1u, linked.count(fs::weakly_canonical(entry.path()))) << shown(entry.path());
        }
}

// A block whose info string says "file=<path>" shows that file of the tree
// whole, so what a reader copies is what the build compiles.
TEST(DocsTest, ShownSourceFilesMatchTheTree) {
    const testing_util::Regex named(R"(\bfile=(\S+))");
    int shownFiles = 0;
    for (const fs::path& file : docs::markdownFiles(kSource))
        for (const docs::Fence& fence : docs::fences(docs::readText(file))) {
            testing_util::RegexMatch found;
            if (!testing_util::regexSearch(fence.info, found, named)) continue;
            ++shownFiles;
            const fs::path source = kSource / found[1].str();
            ASSERT_TRUE(fs::exists(source)) << shown(file) << ":" << fence.line << ": " << source;
            EXPECT_EQ(docs::readText(source), fence.body) << shown(file) << ":" << fence.line << " differs from "
                                                          << found[1].str();
        }
    EXPECT_LT(0, shownFiles);
}

TEST(DocsTest, ConfigurationReferenceNamesEveryEnvironmentVariable) {
    const std::string reference = docs::readText(kSource / "docs/configuration.md");
    const auto variables = docs::environmentVariablesRead(kSource);
    // The scan itself: a few names read in different ways must be among them.
    for (const char* known : {"KELO_HOME", "LUM_ADMIN_PORT", "KELO_INTERNAL_TLS", "API_ACTION_TIMEOUT", "QRT_RSH",
                              "KELO_RUN_WAIT", "LUM_HOST"})
        EXPECT_EQ(1u, variables.count(known)) << known;
    for (const auto& variable : variables)
        EXPECT_NE(std::string::npos, reference.find("`" + variable.first + "`"))
            << variable.first << " (read in " << variable.second << ") is not in docs/configuration.md";
}

}  // namespace
