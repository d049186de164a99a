/*
 * Runs the standard regex algorithms behind a type that keeps the compiled expression out of the
 * header. A std::smatch only points into the searched text, so RegexMatchFiller copies the groups,
 * prefix and suffix into strings, and a RegexMatch stays usable after the text is gone. A
 * malformed pattern throws std::regex_error when the Regex is made, not at a later search.
 */
#include "testing/Regex.h"

#include <regex>

namespace testing_util {

struct Regex::Compiled {
    std::regex regex;
};

Regex::Regex(const std::string& pattern) : compiled_(std::make_shared<const Compiled>(Compiled{std::regex(pattern)})) {}

struct RegexMatchFiller {
    // After a failed search found is empty, so a reused match loses its old groups, prefix and
    // suffix.
    static void fill(RegexMatch& match, const std::smatch& found) {
        match.groups_.clear();
        for (const auto& group : found) match.groups_.push_back({group.str(), group.matched});
        match.prefix_ = found.empty() ? std::string() : found.prefix().str();
        match.suffix_ = found.empty() ? std::string() : found.suffix().str();
    }
};

const RegexGroup& RegexMatch::operator[](std::size_t group) const {
    // Static, so the reference outlives the call: "(a)(b)" gives 3 groups, and index 3 lands here.
    static const RegexGroup none;
    return group < groups_.size() ? groups_[group] : none;
}

bool regexSearch(const std::string& text, const Regex& pattern) {
    return std::regex_search(text, pattern.compiled().regex);
}

bool regexSearch(const std::string& text, RegexMatch& match, const Regex& pattern) {
    std::smatch found;
    const bool result = std::regex_search(text, found, pattern.compiled().regex);
    RegexMatchFiller::fill(match, found);
    return result;
}

bool regexMatch(const std::string& text, const Regex& pattern) {
    return std::regex_match(text, pattern.compiled().regex);
}

bool regexMatch(const std::string& text, RegexMatch& match, const Regex& pattern) {
    std::smatch found;
    const bool result = std::regex_match(text, found, pattern.compiled().regex);
    RegexMatchFiller::fill(match, found);
    return result;
}

std::string regexReplace(const std::string& text, const Regex& pattern, const std::string& format) {
    return std::regex_replace(text, pattern.compiled().regex, format);
}

std::vector<RegexMatch> regexFindAll(const std::string& text, const Regex& pattern) {
    std::vector<RegexMatch> matches;
    // Empty matches count and do not stall the walk: x* on "ab" gives three, at offsets 0, 1 and
    // 2.
    for (std::sregex_iterator it(text.begin(), text.end(), pattern.compiled().regex), end; it != end; ++it) {
        matches.emplace_back();
        RegexMatchFiller::fill(matches.back(), *it);
    }
    return matches;
}

}  // namespace testing_util
