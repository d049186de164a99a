#include "CLI_R/keloview/CliKeloViewImpl.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorStringTokenizer.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace {

const char CLI_KELO_VIEW_IMPL_UNIT[] = "CliKeloViewImpl.cpp";
const uint32_t MAX_ID = 4294967295u;

std::string trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const std::string::size_type last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

void CliKeloViewImpl::raise(int32_t id, const char* unit, long line, std::vector<std::string> arguments) const {
    vor::ArgList list;
    for (const std::string& argument : arguments) list.push_back(argument.c_str());
    cli::raiseUsage(id, unit, line, list, usage_);
}

void CliKeloViewImpl::getUserInput(CliCmdLine& cmdLine) {
    const std::vector<std::string>& operands = cmdLine.getOperands();
    operandCount_ = operands.size();
    if (operands.size() == 2) objectSpec_ = operands[1];
    longFlag_ = cmdLine.hasFlag('l');
    std::string value;
    if (cmdLine.getOptionValue('s', value)) {
        stateOption_ = trimmed(value);
        if (stateOption_.empty()) raise(50115, CLI_KELO_VIEW_IMPL_UNIT, __LINE__);
    }
    if (cmdLine.getOptionValue('n', value)) {
        uint32_t number = 0;
        if (CliUtil::toNumberInRange(value, MAX_ID, 1, number) != 0) raise(50108, CLI_KELO_VIEW_IMPL_UNIT, __LINE__, {value, "1", "4294967295"});
        counter_ = static_cast<int32_t>(number);
        counterGiven_ = true;
    }
}

void CliKeloViewImpl::checkUsage(CliCmdLine&) {
    if (operandCount_ == 0) raise(50086, CLI_KELO_VIEW_IMPL_UNIT, __LINE__);
    if (operandCount_ > 2) raise(cli::SURPLUS_OPERAND, CLI_KELO_VIEW_IMPL_UNIT, __LINE__);
    if (!stateOption_.empty() && longFlag_) raise(50064, CLI_KELO_VIEW_IMPL_UNIT, __LINE__);
}

std::vector<std::string> CliKeloViewImpl::splitObjectSpec(size_t minParts, size_t maxParts) const {
    std::vector<std::string> parts;
    CliUtil::tokenize(objectSpec_, parts, ":");
    if (parts.empty()) raise(50103, CLI_KELO_VIEW_IMPL_UNIT, __LINE__);
    if (parts.size() < minParts || parts.size() > maxParts) raise(50089, CLI_KELO_VIEW_IMPL_UNIT, __LINE__, {objectSpec_});
    return parts;
}

std::vector<std::string> CliKeloViewImpl::stateParts() const {
    std::vector<std::string> parts;
    VorStringTokenizer tokenizer(stateOption_, "|");
    for (std::string part = tokenizer.nextToken(); !part.empty(); part = tokenizer.nextToken()) parts.push_back(part);
    return parts;
}

std::string CliKeloViewImpl::stateFilter(const std::vector<std::string>& parts, const StateRule& rule) const {
    std::string filter;
    size_t names = 0;
    bool all = false;
    for (const std::string& part : parts) {
        const std::string state = rule(part);
        if (state.empty()) {
            all = true;
            continue;
        }
        if (names++ > 0) filter += " OR ";
        filter += "state=\"" + state + "\"";
    }
    if (all) return std::string();
    return names > 1 ? "(" + filter + ")" : filter;
}

void CliKeloViewImpl::appendCondition(std::string& filter, const char* field, const std::string& value) {
    if (!filter.empty()) filter += " AND ";
    filter += std::string(field) + "=\"" + value + "\"";
}

bool CliKeloViewImpl::sortWanted() { return std::getenv("VOR_NO_SORT") == nullptr; }

const CliKeloViewImpl::StateNames* CliKeloViewImpl::findState(const StateTable& table, const char* state) {
    if (!state) return nullptr;
    for (const StateNames& names : table)
        if (strcasecmp(state, names.canonical) == 0 || (names.otherSpelling && strcasecmp(state, names.otherSpelling) == 0))
            return &names;
    return nullptr;
}

std::string CliKeloViewImpl::shortStateName(const StateTable& table, const char* state) {
    const StateNames* names = findState(table, state);
    if (!names) return state ? state : "-";
    return CliUtil::getMessage(names->shortId, names->shortDefault);
}

const char* CliKeloViewImpl::longStateName(const StateTable& table, const char* state, std::string& storage) {
    const StateNames* names = findState(table, state);
    if (!names) return state;
    storage = CliUtil::getMessage(names->longId, names->longDefault);
    return storage.c_str();
}

int CliKeloViewImpl::stateRank(const char* state, const std::vector<const char*>& order) {
    int rank = 0;
    for (const char* name : order) {
        if (state && strcasecmp(state, name) == 0) return rank;
        ++rank;
    }
    return rank;
}

int CliKeloViewImpl::compareStates(const char* left, const char* right, const std::vector<const char*>& order) {
    const int rankLeft = stateRank(left, order);
    const int rankRight = stateRank(right, order);
    if (rankLeft == rankRight) return 0;
    return rankLeft < rankRight ? -1 : 1;
}

namespace {

// A service's process id, or the text the session manager gives for none.
bool isProcessText(const std::string& value) {
    if (value == "none or not registered") return true;
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string CliKeloViewImpl::hostList(const char* pairs) {
    if (!pairs || !*pairs) return "-";
    const std::string text = pairs;
    std::string out;
    std::string::size_type start = 0;
    for (std::string::size_type end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        const std::string::size_type bar = entry.find('|');
        if (bar != std::string::npos) {
            const std::string value = entry.substr(bar + 1);
            out += "host<" + entry.substr(0, bar) + ">:" + (isProcessText(value) ? "pid<" : "state<") + value + ">";
        }
        if (start < text.size()) out += ", ";
    }
    return out;
}

const char* CliKeloViewImpl::textOrDash(const char* text) { return text ? text : "-"; }

bool CliKeloViewImpl::isBeginningOf(const std::string& part, const std::string& word) {
    return part.size() <= word.size() && word.compare(0, part.size(), part) == 0;
}

std::string CliKeloViewImpl::lowerTrimmed(const std::string& text) {
    std::string out = trimmed(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
