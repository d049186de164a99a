#ifndef SDK_TOOLS_VORPING_ARGPARSER_H
#define SDK_TOOLS_VORPING_ARGPARSER_H

#include <cstdint>
#include <string>
#include <vector>

// Reads a command line of named options for the diagnostic client. A
// subclass registers the option names (without their prefix character) and
// receives every recognised option through applyOption; a malformed command
// line is reported on standard output, followed by the subclass's usage.
class ArgParser {
public:
    enum OptionKind { ValueOption = 0, FlagOption = 1, OptionalValueOption = 2 };

    // Prefix characters '-' and '/'.
    ArgParser();
    // Every character of prefixes, in order, introduces an option word.
    explicit ArgParser(const char* prefixes);
    virtual ~ArgParser();

    // The value is "" for a flag and for an optional value left out. False
    // refuses the option (its message already printed with a line end).
    virtual bool applyOption(const std::string& name, const std::string& value) = 0;
    virtual void printUsage() = 0;

    // A kind other than the three above is ignored.
    void addOption(int kind, const std::string& name);
    void addOption(int kind, const char* name);
    bool isOptionPrefix(char c) const;

    // Parses words[0 .. count-1] (the program name left out). Every option is
    // applied, also after a refusal, which only makes the result false; a
    // syntax error prints its message and the usage and stops at once.
    bool parse(int count, const char* const* words);

    // strtol in base 10 (leading blanks, a sign and trailing text accepted).
    // A value outside the 32-bit range, or a text without digits, is printed
    // (on standard output, and as the reason on standard error) and ends the
    // process with status 1.
    static int32_t parseNumber(const std::string& text);

    // The first refusal's text since construction; "" when none.
    const std::string& refusal() const { return refusal_; }

protected:
    // Prints a refusal's text on standard output and keeps the first one
    // as the reason the run failed.
    void refuse(const std::string& text);

private:
    enum class Lookup { Value, Flag, OptionalValue, Unknown };
    Lookup lookup(const std::string& name) const;
    bool startsWithPrefix(const char* word) const;

    std::vector<char> prefixes_;
    std::vector<std::string> valueOptions_;
    std::vector<std::string> flagOptions_;
    std::vector<std::string> optionalValueOptions_;
    std::string refusal_;
};

#endif
