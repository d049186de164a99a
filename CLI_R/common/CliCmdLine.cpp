/*
 * Splits the arguments into one-letter options and operands, and checks the result against a usage
 * in a second step. parse decides whether a letter has a value purely from the argument that
 * follows, so its result is provisional until sanityCheck has compared it with the letters the
 * usage allows. Both steps share the option map, where an empty list means a letter given without
 * a value. Keeping the steps apart lets the same parsed line be checked again under a
 * sub-command's usage.
 */
#include "CLI_R/common/CliCmdLine.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliProcess.h"
#include "CLI_R/common/CliUtil.h"

#include "common/wire/VorVersion.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char CLI_CMD_LINE_UNIT[] = "CliCmdLine.cpp";
// The option whose value is a password: never written to the log.
const char PASSWORD_LETTER = 'x';
// The one long word every tool takes, as -h.
const char HELP_WORD[] = "--help";

VOR_LOGGER(cliCmdLineLogger, "CLI.Common.CliCmdLine")

std::string letterText(signed char letter) { return std::string(1, static_cast<char>(letter)); }

}  // namespace

bool CliCmdLine::isOption(const std::string& text) const {
    // A minus before a number from 0 to 4294967295 does not make an option, so "-5" can be an
    // operand or an option's value.
    return !text.empty() && text[0] == '-' && !CliUtil::isNumberInRange(text.substr(1), 4294967295u, 0);
}

bool CliCmdLine::isOptionOrEmpty(const std::string& text) const { return text.empty() || isOption(text); }

std::string CliCmdLine::takeValue(int argc, char** argv, int index, int& valueCount) const {
    // valueCount is the number of arguments this bundle has already used. For "-ux name word" at
    // index 1, u takes argv[2] and x takes argv[3]. The bound keeps the index below argc.
    if (index + valueCount + 1 < argc) ++valueCount;
    return argv[index + valueCount];
}

// The subscript alone creates the entry with an empty list, which is what marks a letter without a
// value.
void CliCmdLine::setFlag(char letter) { options_[static_cast<signed char>(letter)]; }

void CliCmdLine::addValue(char letter, const std::string& value) {
    options_[static_cast<signed char>(letter)].push_back(value);
}

bool CliCmdLine::contains(const std::string& letters, char letter) {
    return letters.find(letter) != std::string::npos;
}

void CliCmdLine::parse(int argc, char** argv, const CliUsageSpec& usage) {
    LOG4CXX_DEBUG(cliCmdLineLogger(), "CliCmdLine::parse Entered...");
    bool optionsAllowed = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsAllowed) {
            // "--" protects exactly one argument.
            operands_.push_back(argument);
            optionsAllowed = true;
        } else if (argument == "-") {
            // A lone dash is stored as a letter of its own, so sanityCheck accepts it only if the
            // usage lists '-' among its flags.
            setFlag('-');
        } else if (argument == "--") {
            // "-- -x" makes "-x" an operand; a "--" at the end of the line adds nothing.
            optionsAllowed = false;
        } else if (argument == HELP_WORD) {
            // Has to be tested before the general "--" case, which would refuse it. It shares the
            // entry of -h, so giving both is a duplicate.
            if (options_.count('h')) cli::raiseUsage(cli::DUPLICATE_OPTION, CLI_CMD_LINE_UNIT, __LINE__, {"h"}, usage);
            setFlag('h');
        } else if (argument.compare(0, 2, "--") == 0) {
            // A long word is no bundle of letters: the error names all of it.
            cli::raiseUsage(cli::UNKNOWN_OPTION, CLI_CMD_LINE_UNIT, __LINE__, {argument.substr(1).c_str()}, usage);
        } else if (isOption(argument)) {
            // An empty string stands for the end of the line. A real empty argument reads the same
            // way here: the letters become flags and it is later stored as an operand.
            const std::string next = i + 1 < argc ? argv[i + 1] : "";
            int valueCount = 0;
            for (size_t k = 1; k < argument.size(); ++k) {
                const char letter = argument[k];
                // Catches a repeat within one bundle, as in "-vv", as well as across arguments.
                if (options_.count(static_cast<signed char>(letter)))
                    cli::raiseUsage(cli::DUPLICATE_OPTION, CLI_CMD_LINE_UNIT, __LINE__, {letterText(letter).c_str()}, usage);
                // The same next argument decides for every letter of the bundle. In "-v name" the
                // name becomes the value of v, which sanityCheck refuses if v is only a flag; "-v
                // -- name" keeps v a flag and name an operand.
                if (isOptionOrEmpty(next))
                    setFlag(letter);
                else
                    addValue(letter, takeValue(argc, argv, i, valueCount));
            }
            // Skips the arguments used as values, which would otherwise be read again as operands.
            i += valueCount;
        } else {
            operands_.push_back(argument);
        }
    }
}

void CliCmdLine::sanityCheck(const CliUsageSpec& usage) {
    LOG4CXX_DEBUG(cliCmdLineLogger(), "Entered...");
    // The map is in letter order, so "-z -B" with both letters unknown reports B first, not the
    // one typed first.
    for (const auto& option : options_) {
        const char letter = static_cast<char>(option.first);
        LOG4CXX_LOG(cliCmdLineLogger(), log4cxx::Level::getAll(), "for option " << letter << ":");
        const vor::ArgList arguments{letterText(option.first).c_str()};
        // A letter the usage lists both as a flag and with a value passes either way. The other
        // list only picks the error: a value too many or missing, against an unknown letter.
        if (!option.second.empty()) {
            if (contains(usage.valueLetters, letter)) continue;
            cli::raiseUsage(contains(usage.flagLetters, letter) ? cli::VALUE_NOT_ALLOWED : cli::UNKNOWN_OPTION, CLI_CMD_LINE_UNIT,
                            __LINE__, arguments, usage);
        }
        if (contains(usage.flagLetters, letter)) continue;
        cli::raiseUsage(contains(usage.valueLetters, letter) ? cli::VALUE_MISSING : cli::UNKNOWN_OPTION, CLI_CMD_LINE_UNIT,
                        __LINE__, arguments, usage);
    }
    // Answered only after every letter has passed, so a bad option beside -h yields its error
    // instead of the usage.
    const bool help = hasFlag('h');
    const bool version = hasFlag('V');
    if (help && version) cli::raiseUsage(cli::HELP_WITH_VERSION, CLI_CMD_LINE_UNIT, __LINE__, {}, usage);
    if (help) {
        std::cout << CliUtil::getMessageByKey(std::to_string(usage.usageId), usage.usageText) << std::endl;
        cli::endProcess(0);
    }
    if (version) {
        std::cout << versionBanner();
        cli::endProcess(0);
    }
    LOG4CXX_DEBUG(cliCmdLineLogger(), "Exited...");
}

std::string CliCmdLine::versionBanner() {
    return vor::versionLine() + "\n" + vor::noticeLine() + "\n";
}

// Logs at level ALL, which ranks below DEBUG, so a logger set to DEBUG drops these lines.
void CliCmdLine::dumpParseResult() const {
    log4cxx::LoggerPtr log = cliCmdLineLogger();
    LOG4CXX_LOG(log, log4cxx::Level::getAll(), "parsed options:");
    for (const auto& option : options_) {
        LOG4CXX_LOG(log, log4cxx::Level::getAll(), "for option " << static_cast<char>(option.first) << ":");
        if (option.second.empty()) LOG4CXX_LOG(log, log4cxx::Level::getAll(), "no following parameter.");
        // The password's value is masked: the log is no place for it.
        for (const std::string& value : option.second)
            LOG4CXX_LOG(log, log4cxx::Level::getAll(), (option.first == PASSWORD_LETTER ? std::string("****") : value));
    }
    LOG4CXX_LOG(log, log4cxx::Level::getAll(), "The list of parameters not belong to any option:");
    if (operands_.empty()) LOG4CXX_LOG(log, log4cxx::Level::getAll(), "no hanging parameter.");
    for (const std::string& operand : operands_) LOG4CXX_LOG(log, log4cxx::Level::getAll(), operand);
}

bool CliCmdLine::hasFlag(char letter) const {
    const auto found = options_.find(static_cast<signed char>(letter));
    // A letter that was given with a value does not count as a flag.
    return found != options_.end() && found->second.empty();
}

bool CliCmdLine::getOptionValue(char letter, std::string& value) const {
    const auto found = options_.find(static_cast<signed char>(letter));
    if (found == options_.end()) return false;
    // A letter without a value returns true and leaves the caller's string as it was, so the
    // caller must set a default or clear it first.
    if (!found->second.empty()) value = found->second.front();
    return true;
}
