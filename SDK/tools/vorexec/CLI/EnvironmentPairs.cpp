#include "SDK/tools/vorexec/CLI/EnvironmentPairs.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace vorexec {

namespace {

const char LIST_PATTERN[] = "\\w+=[^,]*(,(\\w+=[^,]*))*";
const char PAIR_PATTERN[] = "(\\w+)=([^,]*)";

// The text is converted from UTF-8 explicitly: the default converter of
// the C locale would turn every non-ASCII character into a substitute.
std::unique_ptr<icu::RegexMatcher> matcherOver(const char* pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(
        new icu::RegexMatcher(icu::UnicodeString::fromUTF8(pattern), text, 0, status));
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

bool isEnvironmentList(const std::string& text) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher = matcherOver(LIST_PATTERN, input);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

std::vector<EnvironmentPair> environmentPairs(const std::string& text) {
    std::vector<EnvironmentPair> pairs;
    if (text.empty()) return pairs;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher = matcherOver(PAIR_PATTERN, input);
    if (!matcher) return pairs;
    while (matcher->find()) {
        UErrorCode status = U_ZERO_ERROR;
        EnvironmentPair pair;
        pair.name = toUtf8(matcher->group(1, status));
        pair.value = toUtf8(matcher->group(2, status));
        if (U_FAILURE(status)) break;
        pairs.push_back(pair);
    }
    return pairs;
}

}  // namespace vorexec
