#ifndef DOCS_TESTS_MARKDOWN_H
#define DOCS_TESTS_MARKDOWN_H

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace docs {

// A fenced block: its info string ("console", "cpp file=samples/x.cpp"), its
// text and the line its opening fence is on.
struct Fence {
    std::string info;
    std::string body;
    int line = 0;
};

// A link or image target as written, with the line it is on.
struct Link {
    std::string target;
    int line = 0;
};

std::string readText(const std::filesystem::path& file);

// README.md, every page under docs/ and every folder's README.md below the
// source tree (build folders and hidden folders left out).
std::vector<std::filesystem::path> markdownFiles(const std::filesystem::path& sourceDir);

std::vector<Fence> fences(const std::string& text);
// The links and images of the text outside fenced blocks and code spans.
std::vector<Link> links(const std::string& text);
// The anchors the headings of the text get, as a reader's browser makes them:
// lower case, blanks as "-", punctuation other than "-" and "_" dropped.
std::set<std::string> anchors(const std::string& text);

}  // namespace docs

#endif
