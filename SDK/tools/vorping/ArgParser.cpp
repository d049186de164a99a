#include "SDK/tools/vorping/ArgParser.h"

#include "SDK/tools/vorping/vorpingOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

[[noreturn]] void failNumber(const std::string& message) {
    printLine(message);
    std::fflush(stdout);
    printReason(message);
    std::exit(1);
}

}  // namespace

ArgParser::ArgParser() : prefixes_{'-', '/'} {}

ArgParser::ArgParser(const char* prefixes) {
    for (const char* p = prefixes; p != nullptr && *p != '\0'; ++p) {
        prefixes_.push_back(*p);
    }
}

ArgParser::~ArgParser() = default;

void ArgParser::refuse(const std::string& text) {
    printLine(text);
    if (refusal_.empty()) {
        refusal_ = text;
    }
}

void ArgParser::addOption(int kind, const std::string& name) {
    switch (kind) {
    case ValueOption:
        valueOptions_.push_back(name);
        break;
    case FlagOption:
        flagOptions_.push_back(name);
        break;
    case OptionalValueOption:
        optionalValueOptions_.push_back(name);
        break;
    default:
        break;
    }
}

void ArgParser::addOption(int kind, const char* name) {
    addOption(kind, std::string(name != nullptr ? name : ""));
}

bool ArgParser::isOptionPrefix(char c) const {
    return std::find(prefixes_.begin(), prefixes_.end(), c) != prefixes_.end();
}

bool ArgParser::startsWithPrefix(const char* word) const {
    // An empty word's first character is its terminating zero, never a prefix.
    return word[0] != '\0' && isOptionPrefix(word[0]);
}

ArgParser::Lookup ArgParser::lookup(const std::string& name) const {
    if (contains(valueOptions_, name)) {
        return Lookup::Value;
    }
    if (contains(flagOptions_, name)) {
        return Lookup::Flag;
    }
    if (contains(optionalValueOptions_, name)) {
        return Lookup::OptionalValue;
    }
    return Lookup::Unknown;
}

bool ArgParser::parse(int count, const char* const* words) {
    bool result = true;
    for (int i = 0; i < count; ++i) {
        const std::string word(words[i]);
        if (!startsWithPrefix(words[i])) {
            refuse("invalid options.");
            printUsage();
            return false;
        }
        // --help is every program's other spelling of -h.
        const std::string name = word == "--help" ? "h" : word.substr(1);
        switch (lookup(name)) {
        case Lookup::Value:
            if (i + 1 == count) {
                refuse("option " + word + " must be followed by a value.");
                printUsage();
                return false;
            }
            if (startsWithPrefix(words[i + 1])) {
                refuse("error: " + word + " must be followed by a value, not an option.");
                printUsage();
                return false;
            }
            result = applyOption(name, words[i + 1]) && result;
            ++i;
            break;
        case Lookup::Flag:
            result = applyOption(name, "") && result;
            break;
        case Lookup::OptionalValue: {
            std::string value;
            if (i + 1 < count && !startsWithPrefix(words[i + 1])) {
                value = words[i + 1];
                ++i;
            }
            result = applyOption(name, value) && result;
            break;
        }
        case Lookup::Unknown:
            refuse("unrecognized option: " + word);
            printUsage();
            return false;
        }
    }
    return result;
}

int32_t ArgParser::parseNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // long is 64-bit here: a value that fits it but not the 32-bit setting
    // overflows as well.
    if (errno != 0 || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
        failNumber("Overflow: " + text + " is out of range.");
    }
    if (end == text.c_str()) {
        failNumber(text + " is not a valid number. ");
    }
    return static_cast<int32_t>(value);
}
