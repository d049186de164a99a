#ifndef VORGEN_COMMANDLINEOPTIONS_H
#define VORGEN_COMMANDLINEOPTIONS_H

#include <initializer_list>
#include <map>
#include <string>

namespace vorgen {

// The parsed command line: option name (without its "-") to value. Names are
// compared without regard to letter case; the first occurrence of a name is
// kept. Names and values are cut to 1023 characters.
class CommandLineOptions {
public:
    // Reads argv[1] on: a word starting with "-" names an option; the last
    // plain word after it is its value. A plain word with no option pending is ignored.
    void parse(int argc, const char* const* argv);

    bool empty() const { return options_.empty(); }
    // The first given name (in name order) that is none of known; "" when
    // every one is known.
    std::string unknownName(std::initializer_list<const char*> known) const;
    bool has(const char* name) const;
    // The option's value, empty when it is absent or has none.
    std::string value(const char* name) const;

    static const size_t MAX_TEXT = 1023;

private:
    struct IgnoreCase {
        bool operator()(const std::string& left, const std::string& right) const;
    };
    void store(const std::string& name, const std::string& value);

    std::map<std::string, std::string, IgnoreCase> options_;
};

}  // namespace vorgen

#endif
