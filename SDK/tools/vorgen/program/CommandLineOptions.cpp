#include "SDK/tools/vorgen/program/CommandLineOptions.h"

#include <strings.h>

namespace vorgen {

bool CommandLineOptions::IgnoreCase::operator()(const std::string& left, const std::string& right) const {
    return strcasecmp(left.c_str(), right.c_str()) < 0;
}

void CommandLineOptions::parse(int argc, const char* const* argv) {
    bool pending = false;
    std::string name;
    std::string value;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (!word.empty() && word[0] == '-') {
            if (pending) store(name, value);
            pending = true;
            name = word.substr(1);
            value.clear();
        } else if (pending) {
            value = word;
        }
        // A plain word with no option pending names nothing and is dropped.
    }
    if (pending) store(name, value);
}

void CommandLineOptions::store(const std::string& name, const std::string& value) {
    options_.emplace(name.substr(0, MAX_TEXT), value.substr(0, MAX_TEXT));
}

bool CommandLineOptions::has(const char* name) const { return options_.count(name) != 0; }

std::string CommandLineOptions::unknownName(std::initializer_list<const char*> known) const {
    for (const auto& option : options_) {
        bool found = false;
        for (const char* name : known) found = found || strcasecmp(option.first.c_str(), name) == 0;
        if (!found) return option.first;
    }
    return std::string();
}

std::string CommandLineOptions::value(const char* name) const {
    auto found = options_.find(name);
    return found == options_.end() ? std::string() : found->second;
}

}  // namespace vorgen
