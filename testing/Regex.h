#ifndef TESTING_REGEX_H
#define TESTING_REGEX_H

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace testing_util {

// Regular expressions for the tests, with the standard library's meaning (ECMAScript grammar,
// as std::regex), compiled once in the testing library: the standard templates cost every test
// file that instantiates them seconds of compile time.
class Regex {
public:
    explicit Regex(const std::string& pattern);
    explicit Regex(const char* pattern) : Regex(std::string(pattern)) {}

    struct Compiled;
    const Compiled& compiled() const { return *compiled_; }

private:
    std::shared_ptr<const Compiled> compiled_;
};

// One group of a match, as std::sub_match shows it: its text and whether it took part.
struct RegexGroup {
    std::string text;
    bool matched = false;

    const std::string& str() const { return text; }
    std::size_t length() const { return text.size(); }
    operator const std::string&() const { return text; }
};

inline std::ostream& operator<<(std::ostream& out, const RegexGroup& group) { return out << group.text; }
inline bool operator==(const RegexGroup& group, const std::string& text) { return group.text == text; }
inline bool operator!=(const RegexGroup& group, const std::string& text) { return group.text != text; }

// A match's groups (0 is the whole match) and the text before and after it.
class RegexMatch {
public:
    // A group beyond the pattern's is empty and did not take part, as with std::smatch.
    const RegexGroup& operator[](std::size_t group) const;
    std::size_t size() const { return groups_.size(); }
    bool empty() const { return groups_.empty(); }
    const std::string& str(std::size_t group = 0) const { return (*this)[group].text; }
    const std::string& prefix() const { return prefix_; }
    const std::string& suffix() const { return suffix_; }

private:
    friend struct RegexMatchFiller;
    std::vector<RegexGroup> groups_;
    std::string prefix_;
    std::string suffix_;
};

// Whether the pattern matches a part of the text (std::regex_search).
bool regexSearch(const std::string& text, const Regex& pattern);
bool regexSearch(const std::string& text, RegexMatch& match, const Regex& pattern);
// Whether the pattern matches the whole text (std::regex_match).
bool regexMatch(const std::string& text, const Regex& pattern);
bool regexMatch(const std::string& text, RegexMatch& match, const Regex& pattern);
// The text with each match replaced by the format ($1 for a group; std::regex_replace).
std::string regexReplace(const std::string& text, const Regex& pattern, const std::string& format);
// Every match in the text, in order, as std::sregex_iterator walks them.
std::vector<RegexMatch> regexFindAll(const std::string& text, const Regex& pattern);

}  // namespace testing_util

#endif
