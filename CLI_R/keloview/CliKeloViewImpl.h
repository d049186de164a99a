#ifndef CLI_R_KELOVIEW_CLIKELOVIEWIMPL_H
#define CLI_R_KELOVIEW_CLIKELOVIEWIMPL_H

#include "CLI_R/common/ICliImpl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the three keloview sub-commands share: the object specification
// (app[:session[:task]]), -l, -s and -n, the state filter built from -s,
// the sort switch and the host list of the long listings.
class CliKeloViewImpl : public ICliImpl {
public:
    // Common option reading; each sub-command calls it first.
    void getUserInput(CliCmdLine& cmdLine) override;
    // Common checks; each sub-command calls it first.
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }

    // Tables are sorted unless VOR_NO_SORT is set (to anything, even empty).
    static bool sortWanted();
    // The position of the state in the order ignoring case; after all of
    // them when it is not listed.
    static int stateRank(const char* state, const std::vector<const char*>& order);
    // A sort's comparison of two records' states by their rank in the order
    // (-1, 0 or 1), so that each listing adds only its own tie-break.
    static int compareStates(const char* left, const char* right, const std::vector<const char*>& order);
    // A state's texts: the name records carry (and another spelling they may
    // carry), its long and its table forms from the catalogue.
    struct StateNames {
        const char* canonical;
        const char* otherSpelling;
        int32_t longId;
        const char* longDefault;
        int32_t shortId;
        const char* shortDefault;
    };
    using StateTable = std::vector<StateNames>;
    // The entry of a state ignoring case; null when the table has none.
    static const StateNames* findState(const StateTable& table, const char* state);
    // The table form; an unknown text as received, "-" when absent.
    static std::string shortStateName(const StateTable& table, const char* state);
    // The long form; an unknown text as received.
    static const char* longStateName(const StateTable& table, const char* state, std::string& storage);
    // "host<H>:pid<P>, ..." from "H|P;H|P;" ("host<H>:state<S>" for a value
    // that is no process id, such as a lost instance manager's state); "-"
    // when absent or empty.
    static std::string hostList(const char* pairs);
    // Text or "-" when absent.
    static const char* textOrDash(const char* text);
    // The part is the beginning of the word (the empty part too).
    static bool isBeginningOf(const std::string& part, const std::string& word);
    static std::string lowerTrimmed(const std::string& text);

protected:
    // The canonical state of one -s part; "" when the part means all.
    // Raises the view's error for a part it does not know.
    typedef std::function<std::string(const std::string& part)> StateRule;

    // The ":" parts of the object specification, between minParts and
    // maxParts of them (errors 50103, 50089).
    std::vector<std::string> splitObjectSpec(size_t minParts, size_t maxParts) const;
    // The parts of the -s value up to the first empty one.
    std::vector<std::string> stateParts() const;
    // state="A" [OR state="B" ...], in parentheses for more than one name;
    // empty when a part means all.
    std::string stateFilter(const std::vector<std::string>& parts, const StateRule& rule) const;
    // Appends field="value", after " AND " when the filter is not empty.
    static void appendCondition(std::string& filter, const char* field, const std::string& value);
    // Raises the error of the id with the arguments and the usage.
    [[noreturn]] void raise(int32_t id, const char* unit, long line, std::vector<std::string> arguments = {}) const;

    CliUsageSpec usage_;
    std::string objectSpec_;
    std::string stateOption_;
    std::string filter_;
    bool longFlag_ = false;
    bool counterGiven_ = false;
    // maxCap: the 32-bit pattern of the -n value, -1 when not given.
    int32_t counter_ = -1;
    size_t operandCount_ = 0;
};

#endif
