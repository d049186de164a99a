/*
 * Finds a source tree's Markdown pages and picks out their fenced blocks, link targets and heading
 * anchors. The scanners work line by line on text already read, keep no state between calls, and
 * share one test for a fence line. That test matches opening and closing fences alike, so a fence
 * left open hides the rest of the text from the link and anchor scans.
 */
#include "docs/tests/Markdown.h"
#include "testing/Regex.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace docs {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// CMake writes this cache file at the top of a build tree, so the folder's name doesn't matter.
bool isBuildFolder(const fs::path& folder) { return fs::exists(folder / "CMakeCache.txt"); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

bool opensFence(const std::string& line) { return line.compare(0, 3, "```") == 0; }

// The line with its code spans blanked, so that a link shown as code is no link.
std::string withoutCodeSpans(const std::string& line) {
    std::string out = line;
    bool inSpan = false;
    for (char& c : out) {
        if (c == '`') inSpan = !inSpan;
        else if (inSpan) c = ' ';
    }
    return out;
}

}  // namespace

std::vector<fs::path> markdownFiles(const fs::path& sourceDir) {
    std::vector<fs::path> files{sourceDir / "README.md"};
    for (const auto& entry : fs::directory_iterator(sourceDir / "docs"))
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    for (auto it = fs::recursive_directory_iterator(sourceDir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        // Only the descent is stopped here; the walk goes on with the folder's siblings.
        if (it->is_directory() && (path.filename().string()[0] == '.' || isBuildFolder(path))) {
            it.disable_recursion_pending();
            continue;
        }
        // The root README.md already heads the list.
        if (path.filename() == "README.md" && path.parent_path() != sourceDir) files.push_back(path);
    }
    return files;
}

std::vector<Fence> fences(const std::string& text) {
    std::vector<Fence> found;
    const std::vector<std::string> all = lines(text);
    for (size_t i = 0; i < all.size(); ++i) {
        if (!opensFence(all[i])) continue;
        Fence fence;
        fence.info = all[i].substr(3);
        fence.line = static_cast<int>(i + 1);
        // Stops on the closing fence, which the outer loop's increment then skips; otherwise it
        // would open a new block. An unclosed fence takes in all remaining lines.
        for (++i; i < all.size() && !opensFence(all[i]); ++i) fence.body += all[i] + "\n";
        found.push_back(fence);
    }
    return found;
}

std::vector<Link> links(const std::string& text) {
    static const testing_util::Regex link(R"(\]\(([^)\s]+)\))");
    std::vector<Link> found;
    const std::vector<std::string> all = lines(text);
    bool inFence = false;
    for (size_t i = 0; i < all.size(); ++i) {
        if (opensFence(all[i])) inFence = !inFence;
        if (inFence) continue;
        // In "`[a](b)` [c](d)" the first link is blanked, so only "d" is found.
        const std::string prose = withoutCodeSpans(all[i]);
        for (const auto& m : testing_util::regexFindAll(prose, link)) found.push_back({m[1].str(), static_cast<int>(i + 1)});
    }
    return found;
}

std::set<std::string> anchors(const std::string& text) {
    std::set<std::string> found;
    bool inFence = false;
    for (const std::string& line : lines(text)) {
        if (opensFence(line)) inFence = !inFence;
        if (inFence || line.empty() || line[0] != '#') continue;
        const size_t start = line.find_first_not_of('#');
        // "#tag" and a bare "##" are no headings.
        if (start == std::string::npos || line[start] != ' ') continue;
        std::string anchor;
        for (char c : line.substr(start + 1)) {
            // The character functions are undefined for negative values, which UTF-8 bytes can be
            // as plain char.
            const unsigned char u = static_cast<unsigned char>(c);
            // "## Run it, now" becomes "run-it-now".
            if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
            else if (c == ' ') anchor += '-';
        }
        found.insert(anchor);
    }
    return found;
}

}  // namespace docs
