#ifndef CLI_R_COMMON_CLIUSAGESPEC_H
#define CLI_R_COMMON_CLIUSAGESPEC_H

#include <cstdint>
#include <string>

// What a command or sub-command accepts: the option letters without a value,
// those with one, and its usage (catalogue id, built-in text as fallback).
struct CliUsageSpec {
    std::string flagLetters;
    std::string valueLetters;
    std::string usageText;
    int32_t usageId = 0;
};

#endif
