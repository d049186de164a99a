#ifndef SDK_TOOLS_VORPING_VORPINGNUMBERRULES_H
#define SDK_TOOLS_VORPING_VORPINGNUMBERRULES_H

#include "SDK/tools/vorping/vorpingClient.h"

#include <cstdint>
#include <string>

// A numeric setting with its option, its configuration key and the range
// both of them accept.
struct NumberRule {
    const char* option;
    const char* key;
    int32_t vorpingSettings::*field;
    int32_t least;
    const char* belowText;
    int32_t most;
    const char* aboveText;
    // The command line's own text below the range, when it differs.
    const char* optionBelowText;
};

const NumberRule* numberRuleForOption(const std::string& option);
const NumberRule* numberRuleForKey(const std::string& key);

// The refusal text for value, "" when it is in range.
std::string numberRangeError(const NumberRule& rule, int32_t value, bool onCommandLine);

#endif
