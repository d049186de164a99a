#include "CLI_R/keloview/CliKeloViewSessionImpl.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <strings.h>

namespace {

const char CLI_KELO_VIEW_SESSION_IMPL_UNIT[] = "CliKeloViewSessionImpl.cpp";

CliImplRegistration cliKeloViewSessionImplRegistration("session", [] { return new CliKeloViewSessionImpl(); });

VOR_LOGGER(cliKeloViewSessionImplLogger, "CLI.keloview.CliKeloViewSessionImpl")

using StateNames = CliKeloViewImpl::StateNames;

const CliKeloViewImpl::StateTable STATES = {
    {"open", nullptr, 50714, "open", 50718, "OPEN"},
    {"closed", nullptr, 50715, "closed", 50719, "CLSD"},
    {"suspended", nullptr, 50716, "suspended", 50720, "SUSP"},
    {"aborted", nullptr, 50717, "aborted", 50721, "ABRT"},
};

const std::vector<const char*> CLI_KELO_VIEW_SESSION_IMPL_STATE_ORDER = {"open", "closed", "suspended", "aborted"};

std::string cliKeloViewSessionImplShortName(const char* state) { return CliKeloViewImpl::shortStateName(STATES, state); }

const char* cliKeloViewSessionImplLongName(const char* state, std::string& storage) {
    return CliKeloViewImpl::longStateName(STATES, state, storage);
}

int compareSessions(const void* left, const void* right) {
    const kelo__SessionAttribute& a = *static_cast<const kelo__SessionAttribute*>(left);
    const kelo__SessionAttribute& b = *static_cast<const kelo__SessionAttribute*>(right);
    if (const int byState = CliKeloViewImpl::compareStates(a.state, b.state, CLI_KELO_VIEW_SESSION_IMPL_STATE_ORDER)) return byState;
    if (a.sessionId != b.sessionId) return a.sessionId < b.sessionId ? -1 : 1;
    return 0;
}

}  // namespace

CliKeloViewSessionImpl::CliKeloViewSessionImpl() {
    usage_.valueLetters = "uxsUtn";
    usage_.flagLetters = "hVl";
    usage_.usageId = 50827;
    usage_.usageText =
        "Usage: keloview session application_name:session_ID [-l] [-u user_name] [-x password]\n"
        "       keloview session application_name [-s all|\"open|closed|suspended|aborted\"] [-t session_tag] "
        "[-U submit_user] [-n counter] [-u user_name] [-x password]\n"
        "       keloview session [-h|-V]";
}

void CliKeloViewSessionImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloViewSessionImplLogger(), "CliKeloViewSessionImpl::getUserInput Entered.");
    CliKeloViewImpl::getUserInput(cmdLine);
    userGiven_ = cmdLine.getOptionValue('U', userName_);
    tagGiven_ = cmdLine.getOptionValue('t', sessionTag_);
    CliUtil::checkConfigValue("sessionTag", sessionTag_.c_str());
    checkUsage(cmdLine);
    buildFilter();
}

void CliKeloViewSessionImpl::prepareInput() {
    const std::vector<std::string> parts = splitObjectSpec(1, 2);
    appName_ = parts[0];
    if (parts.size() == 2) sessionId_ = CliUtil::getSessionId(parts[1], 4294967295u, 1, usage_);
}

void CliKeloViewSessionImpl::checkUsage(CliCmdLine& cmdLine) {
    CliKeloViewImpl::checkUsage(cmdLine);
    prepareInput();
    CliUtil::checkAppName(appName_, usage_);
    if (longFlag_ && sessionId_ == 0) raise(50057, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__);
    if (sessionId_ != 0) {
        if (!stateOption_.empty()) raise(50059, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__);
        if (tagGiven_) raise(50122, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__);
        if (userGiven_) raise(50060, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__);
        if (counterGiven_) raise(50061, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__);
    }
}

void CliKeloViewSessionImpl::buildFilter() {
    if (!stateOption_.empty()) {
        const std::vector<std::string> parts = stateParts();
        if (parts.empty()) raise(50116, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__, {stateOption_});
        std::vector<std::string> shortNames;
        for (const StateNames& names : STATES)
            shortNames.push_back(lowerTrimmed(CliUtil::getMessage(names.shortId, names.shortDefault)));
        filter_ = stateFilter(parts, [&](const std::string& part) -> std::string {
            if (part.size() < 3) raise(50099, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__, {part});
            const std::string state = lowerTrimmed(part);
            for (size_t i = 0; i < shortNames.size(); ++i)
                if (isBeginningOf(state, STATES[i].canonical) || isBeginningOf(state, shortNames[i]))
                    return STATES[i].canonical;
            if (state == "all") return std::string();
            raise(50099, CLI_KELO_VIEW_SESSION_IMPL_UNIT, __LINE__, {part});
        });
    } else if (sessionId_ == 0) {
        filter_ = "(state=\"open\")";
    }
    if (userGiven_) appendCondition(filter_, "userName", userName_);
    if (tagGiven_) appendCondition(filter_, "sessionTag", sessionTag_);
}

int CliKeloViewSessionImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloViewSessionImplLogger(), "CliKeloViewSessionImpl::executeSubCmd Entered.");
    kelo__lumViewSessionResponse response{};
    const int result = soap_call_kelo__lumViewSession(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                      const_cast<char*>(appName_.c_str()), sessionId_,
                                                      const_cast<char*>(filter_.c_str()), counter_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    kelo__SessionAttributeVector* records = response.sessionAttrVector;
    if (!records || records->__size <= 0) {
        if (sessionId_ != 0)
            std::cout << CliUtil::formatMessage(50074, {appName_.c_str(), CliUtil::toText(sessionId_).c_str()},
                                                "No such session.")
                      << '\n';
        else if (!stateOption_.empty())
            std::cout << CliUtil::getMessage(50075, "No session found in the given state.") << '\n';
        else
            std::cout << CliUtil::getMessage(50076, "No open session found.") << '\n';
        return 0;
    }
    if (longFlag_)
        for (int i = 0; i < records->__size; ++i) printLong(records->__ptr[i]);
    else
        printTable(records->__ptr, records->__size);
    return 0;
}

void CliKeloViewSessionImpl::printTable(kelo__SessionAttribute* records, int count) const {
    if (sortWanted()) std::qsort(records, count, sizeof(kelo__SessionAttribute), compareSessions);
    std::cout << CliUtil::formatMessage(50671, {textOrDash(records[0].appName)}, "<NULL>") << std::endl;
    const char* const FORMAT = "%-11s%-5s%-6s%-8s%-5s%-8s%-8s%-8s%-16s%-4s\n";
    std::printf(FORMAT, "SESSION", "STAT", "PRI", "DONE", "RUN", "ERR", "CANL", "PEND", "CREATED", "INST");
    for (int i = 0; i < count; ++i) {
        const kelo__SessionAttribute& r = records[i];
        // The counts are 32-bit: shown the same on every platform.
        auto signedText = [](uint32_t value, size_t width) {
            return CliUtil::fitWidth(std::to_string(static_cast<int32_t>(value)), width);
        };
        std::printf(FORMAT, signedText(r.sessionId, 10).c_str(), cliKeloViewSessionImplShortName(r.state).c_str(),
                    CliUtil::fitWidth(static_cast<uint32_t>(r.priority), 5).c_str(), signedText(r.doneTasks, 7).c_str(),
                    signedText(r.runTasks, 4).c_str(), signedText(r.errTasks, 7).c_str(),
                    signedText(r.cancelTasks, 7).c_str(), signedText(r.pendTasks, 7).c_str(),
                    CliUtil::formatTime(r.createTime).c_str(),
                    CliUtil::fitWidth(static_cast<uint32_t>(r.numInstances), 4).c_str());
    }
    std::fflush(stdout);
}

void CliKeloViewSessionImpl::printLong(const kelo__SessionAttribute& r) const {
    std::string storage;
    CliUtil::printNumber(50601, r.sessionId);
    CliUtil::printMessage(50602, r.sessionName);
    CliUtil::printMessage(50623, r.sessionTag);
    CliUtil::printMessage(50603, cliKeloViewSessionImplLongName(r.state, storage));
    CliUtil::printNumber(50604, r.priority);
    CliUtil::printMessage(50605, r.appName);
    CliUtil::printMessage(50606, r.consumer);
    // 32-bit counts, cast for "%lu" so the text is the same on 64-bit.
    char counts[256];
    std::snprintf(counts, sizeof counts, "%-s: %-lu %-s: %-lu %-s: %-lu %-s: %-lu %-s: %-lu", "Pending",
                  static_cast<unsigned long>(r.pendTasks), "Running", static_cast<unsigned long>(r.runTasks), "Done",
                  static_cast<unsigned long>(r.doneTasks), "Error", static_cast<unsigned long>(r.errTasks), "Canceled",
                  static_cast<unsigned long>(r.cancelTasks));
    CliUtil::printMessage(50607, counts);
    const uint32_t total = r.pendTasks + r.runTasks + r.doneTasks + r.errTasks + r.cancelTasks;
    CliUtil::printNumber(50608, total);
    CliUtil::printNumber(50609, r.numInstances);
    CliUtil::printMessage(50610, r.userName);
    CliUtil::printMessage(50611, r.comment);
    CliUtil::printMessage(50612, r.service);
    CliUtil::printTime(50613, r.createTime);
    CliUtil::printTime(50614, r.endTime);
    CliUtil::printTime(50615, r.lastTaskErrorTime);
    CliUtil::printNumber(50616, r.retryLimit);
    CliUtil::printBool(50617, r.failIfTaskFail);
    CliUtil::printBool(50618, r.recoverable);
    CliUtil::printMessage(50619, r.persistSessionHistory);
    CliUtil::printMessage(50620, r.persistTaskHistory);
    CliUtil::printMessage(50622, r.sessionType);
    CliUtil::printNumber(50624, r.sessionRetryLimit);
    CliUtil::printSize(50629, static_cast<uint32_t>(r.commonDataSize));
    CliUtil::printMessage(50630, hostList(r.hostPidPairs).c_str());
    std::cout.flush();
}
