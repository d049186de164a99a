/*
 * Finds the environment variables a source tree reads and maps each name to a file that uses it,
 * by matching text with regular expressions instead of parsing code. Names given as literals are
 * recorded at once, while string constants and the constants passed to readers are collected
 * separately. These are joined only after the walk, since a constant may be defined in a file
 * visited after its use. The settings tables come last because their rows can name constants too.
 */
#include "docs/tests/EnvironmentScan.h"

#include "docs/tests/Markdown.h"
#include "testing/Regex.h"

#include <vector>

namespace docs {

namespace fs = std::filesystem;

namespace {

// The functions that read one variable by the name they are given.
const char* const kReaders =
    "(?:(?:std::|ACE_OS::|::)?(?:secure_)?getenv|decimalVariable|overrideValue|isSet|getEnvironment|"
    "findEnvironment|environmentSeconds|processVariable|readPositive|folderSetting|environmentValue|"
    "readVariable|secondsSetting|fromEnvironment|envValue|environmentNumber|readConfParam|rud_getconfparam|environment|"
    "env|keep)";

// Tables of settings whose every row the environment overrides: the file and
// the text that opens the table.
const struct {
    const char* file;
    const char* opening;
} kSettingsTables[] = {
    {"SDK/base/core/KeloConfigManager.cpp", "DEFAULTS[][2] = {"},
    {"ank/base/conf/initenv.cpp", "qrtParams[] = {"},
};

bool isTestCode(const fs::path& relative) {
    // Whole path components are compared, so a folder called latest does not match. The path is
    // relative, so a tree that itself lies below a folder named tests is still scanned.
    for (const fs::path& part : relative)
        if (part == "tests" || part == "testing") return true;
    return false;
}

bool isSource(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".cc" || ext == ".java" || ext == ".sh";
}

std::vector<fs::path> sourceFiles(const fs::path& sourceDir) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(sourceDir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const fs::path relative = fs::relative(path, sourceDir);
        // Hidden folders, build trees (known by their CMakeCache.txt) and test code are not
        // entered. Recursion has to be switched off before the loop advances the iterator.
        if (it->is_directory() && (path.filename().string()[0] == '.' || fs::exists(path / "CMakeCache.txt") ||
                                   isTestCode(relative))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && isSource(path)) files.push_back(relative);
    }
    return files;
}

void addMatches(const std::string& text, const testing_util::Regex& pattern, int group, const std::string& file,
                std::map<std::string, std::string>& found) {
    // emplace keeps an existing entry, so a name stays with the first file it was found in.
    for (const auto& m : testing_util::regexFindAll(text, pattern)) found.emplace(m[group].str(), file);
}

}  // namespace

std::map<std::string, std::string> environmentVariablesRead(const fs::path& sourceDir) {
    const std::string readers = kReaders;
    // The leading group stops a reader name from matching the end of a longer identifier: env(
    // matches, myenv( does not. The quote is written \" because a bare one after the bracket would
    // end the raw string.
    const testing_util::Regex literal("(?:^|[^A-Za-z0-9_])" + readers + R"(\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)\")");
    const testing_util::Regex constant(R"(\b([A-Z][A-Z0-9_]*)(?:\[\])?\s*=\s*"([A-Z][A-Z0-9_]*)\")");
    const testing_util::Regex byConstant("(?:^|[^A-Za-z0-9_])" + readers + R"(\s*\(\s*([A-Z][A-Z0-9_]*)\s*[,)])");
    const testing_util::Regex java(R"(System\.getenv\(\s*"([A-Za-z_][A-Za-z0-9_]*)\")");
    // Only expansions with a default count, such as ${NAME:-x} or ${NAME:=x}; a plain $NAME is not
    // picked up.
    const testing_util::Regex shell(R"(\$\{([A-Z][A-Z0-9_]*):[-=])");
    // A row names its variable as text or by a constant.
    const testing_util::Regex row(R"(\{\s*(?:"([A-Z][A-Z0-9_]*)\"|([A-Z][A-Z0-9_]*))\s*,)");

    std::map<std::string, std::string> found;
    std::map<std::string, std::string> constants;
    std::map<std::string, std::string> passed;  // constant name -> a file passing it to a reader
    for (const fs::path& file : sourceFiles(sourceDir)) {
        const std::string text = readText(sourceDir / file);
        const std::string name = file.string();
        if (file.extension() == ".sh") {
            addMatches(text, shell, 1, name, found);
            continue;
        }
        addMatches(text, literal, 1, name, found);
        addMatches(text, java, 1, name, found);
        for (const auto& m : testing_util::regexFindAll(text, constant)) constants.emplace(m[1].str(), m[2].str());
        addMatches(text, byConstant, 1, name, passed);
    }
    for (const auto& use : passed) {
        const auto value = constants.find(use.first);
        // A constant without a string definition in the scanned files is dropped.
        if (value != constants.end()) found.emplace(value->second, use.second);
    }
    for (const auto& table : kSettingsTables) {
        const std::string text = readText(sourceDir / table.file);
        const size_t start = text.find(table.opening);
        if (start == std::string::npos) continue;
        // The text is cut at the first }; after the opening, so braces further down the file are
        // not taken for rows.
        const std::string rows = text.substr(start, text.find("};", start) - start);
        for (const auto& m : testing_util::regexFindAll(rows, row)) {
            // Just one of the two groups matches per row: a quoted name is used directly, a
            // constant is looked up first.
            if (m[1].matched) found.emplace(m[1].str(), table.file);
            const auto value = constants.find(m[2].str());
            if (m[2].matched && value != constants.end()) found.emplace(value->second, table.file);
        }
    }
    return found;
}

}  // namespace docs
