#include "SDK/tools/vorping/vorpingNumberRules.h"

#include <iterator>
#include <limits>

namespace {

constexpr int32_t kMaxMessageSize = 300000000;
constexpr int32_t kMaxRunTimeMs = 86400000;
constexpr int32_t kMaxTasks = 1000000;

const NumberRule kRules[] = {
    {"i", "INPUT_MSG_SIZE_IN_BYTES", &vorpingSettings::inputSize, 0, "Size of input cannot be negative.",
     kMaxMessageSize, "Size of input cannot be greater than 300000000.", nullptr},
    {"o", "OUTPUT_MESSAGE_SIZE_IN_BYTES", &vorpingSettings::outputSize, 0, "Size of output cannot be negative.",
     kMaxMessageSize, "Size of output cannot be greater than 300000000.", nullptr},
    {"r", "TASK_RUN_TIME_IN_MILLISECONDS", &vorpingSettings::runTimeMs, 0, "Runtime cannot be negative.",
     kMaxRunTimeMs, "Runtime cannot be greater than 86400000 milliseconds.", nullptr},
    {"c", "COMMON_DATA_SIZE_IN_BYTES", &vorpingSettings::commonDataSize, 0,
     "Size of common data cannot be negative.", kMaxMessageSize,
     "Size of common data cannot be greater than 300000000.", "Size of common data can't be negative."},
    {"m", "NUMBER_OF_TASKS_PER_TESTRUN", &vorpingSettings::tasksPerRun, 1, "Number of tasks must be at least 1.",
     kMaxTasks, "Number of tasks cannot be greater than 1000000.", nullptr},
    {"n", "NUMBER_OF_TESTRUNS", &vorpingSettings::testRuns, std::numeric_limits<int32_t>::min(), "",
     std::numeric_limits<int32_t>::max(), "", nullptr},
};

}  // namespace

const NumberRule* numberRuleForOption(const std::string& option) {
    for (const NumberRule& rule : kRules) {
        if (option == rule.option) {
            return &rule;
        }
    }
    return nullptr;
}

const NumberRule* numberRuleForKey(const std::string& key) {
    for (const NumberRule& rule : kRules) {
        if (key == rule.key) {
            return &rule;
        }
    }
    return nullptr;
}

std::string numberRangeError(const NumberRule& rule, int32_t value, bool onCommandLine) {
    if (value < rule.least) {
        return onCommandLine && rule.optionBelowText != nullptr ? rule.optionBelowText : rule.belowText;
    }
    if (value > rule.most) {
        return rule.aboveText;
    }
    return "";
}
