#ifndef SDK_TOOLS_VOREXEC_CLI_ENVIRONMENTPAIRS_H
#define SDK_TOOLS_VOREXEC_CLI_ENVIRONMENTPAIRS_H

#include <string>
#include <vector>

// The -e text: NAME=value pairs separated by commas. Names are word
// characters (Unicode ones included), values may be empty and hold no
// comma. The text is taken as UTF-8 and pairs come back as UTF-8.
namespace vorexec {

struct EnvironmentPair {
    std::string name;
    std::string value;
};

// The whole text is such a list.
bool isEnvironmentList(const std::string& text);
// The pairs in the order they appear.
std::vector<EnvironmentPair> environmentPairs(const std::string& text);

}  // namespace vorexec

#endif
