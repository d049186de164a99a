#ifndef CLI_R_COMMON_CLICMDLINE_H
#define CLI_R_COMMON_CLICMDLINE_H

#include "CLI_R/common/CliUsageSpec.h"

#include <map>
#include <string>
#include <vector>

// A tool's command line: one-letter options, each with or without a value,
// and the operands. The parser knows nothing of the tool; sanityCheck holds
// the result against a usage specification and answers -h and -V.
class CliCmdLine {
public:
    // Arguments 1 to argc - 1; the specification only feeds the error's arguments.
    void parse(int argc, char** argv, const CliUsageSpec& usage);
    // Raises the first offending letter's usage error; ends the process with
    // status 0 after the usage (-h) or the version banner (-V).
    void sanityCheck(const CliUsageSpec& usage);
    void dumpParseResult() const;

    bool hasFlag(char letter) const;
    // False when the letter was not given; value holds its first value when it has one.
    bool getOptionValue(char letter, std::string& value) const;
    const std::vector<std::string>& getOperands() const { return operands_; }

    // The version banner's two lines.
    static std::string versionBanner();

private:
    bool isOption(const std::string& text) const;
    bool isOptionOrEmpty(const std::string& text) const;
    std::string takeValue(int argc, char** argv, int index, int& valueCount) const;
    void setFlag(char letter);
    void addValue(char letter, const std::string& value);
    static bool contains(const std::string& letters, char letter);

    std::vector<std::string> operands_;
    // Keyed by the letter as a signed character: "-" before digits, upper
    // case before lower case.
    std::map<signed char, std::vector<std::string>> options_;
};

#endif
