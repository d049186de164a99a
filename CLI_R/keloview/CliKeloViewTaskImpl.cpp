#include "CLI_R/keloview/CliKeloViewTaskImpl.h"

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

const char CLI_KELO_VIEW_TASK_IMPL_UNIT[] = "CliKeloViewTaskImpl.cpp";

CliImplRegistration cliKeloViewTaskImplRegistration("task", [] { return new CliKeloViewTaskImpl(); });

VOR_LOGGER(cliKeloViewTaskImplLogger, "CLI.keloview.CliKeloViewTaskImpl")

using StateNames = CliKeloViewImpl::StateNames;

const CliKeloViewImpl::StateTable CLI_KELO_VIEW_TASK_IMPL_STATES = {
    {"pending", nullptr, 50722, "pending", 50727, "PEND"},
    {"running", nullptr, 50723, "running", 50728, "RUN"},
    {"done", nullptr, 50724, "done", 50729, "DONE"},
    {"error", nullptr, 50725, "error", 50730, "ERROR"},
    {"canceled", "cancelled", 50726, "canceled", 50731, "CANCL"},
};

// canceled ranks with the states the view does not know.
const std::vector<const char*> CLI_KELO_VIEW_TASK_IMPL_STATE_ORDER = {"pending", "running", "done", "error"};

std::string cliKeloViewTaskImplShortName(const char* state) { return CliKeloViewImpl::shortStateName(CLI_KELO_VIEW_TASK_IMPL_STATES, state); }

const char* cliKeloViewTaskImplLongName(const char* state, std::string& storage) {
    return CliKeloViewImpl::longStateName(CLI_KELO_VIEW_TASK_IMPL_STATES, state, storage);
}

int compareTasks(const void* left, const void* right) {
    const kelo__TaskAttribute& a = *static_cast<const kelo__TaskAttribute*>(left);
    const kelo__TaskAttribute& b = *static_cast<const kelo__TaskAttribute*>(right);
    if (const int byState = CliKeloViewImpl::compareStates(a.state, b.state, CLI_KELO_VIEW_TASK_IMPL_STATE_ORDER)) return byState;
    if (a.taskId != b.taskId) return a.taskId < b.taskId ? -1 : 1;
    return 0;
}

}  // namespace

CliKeloViewTaskImpl::CliKeloViewTaskImpl() {
    usage_.valueLetters = "uxsnt";
    usage_.flagLetters = "hVl";
    usage_.usageId = 50828;
    usage_.usageText =
        "Usage: keloview task application_name:session_ID:task_ID [-l] [-u user_name] [-x password]\n"
        "       keloview task appliation_name:session_ID [-s \"pending|running|done|error|canceled\"] [-t task_tag] "
        "[-n counter] [-u user_name] [-x password]\n"
        "       keloview task [-h|-V]";
}

void CliKeloViewTaskImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloViewTaskImplLogger(), "CliKeloViewTaskImpl::getUserInput Entered.");
    CliKeloViewImpl::getUserInput(cmdLine);
    tagGiven_ = cmdLine.getOptionValue('t', taskTag_);
    checkUsage(cmdLine);
    if (tagGiven_) appendCondition(filter_, "taskTag", taskTag_);
}

void CliKeloViewTaskImpl::prepareInput() {
    const std::vector<std::string> parts = splitObjectSpec(2, 3);
    appName_ = parts[0];
    sessionId_ = CliUtil::getSessionId(parts[1], 4294967295u, 1, usage_);
    if (parts.size() == 3) taskId_ = CliUtil::getTaskId(parts[2], 4294967295u, 1, usage_);
}

void CliKeloViewTaskImpl::checkUsage(CliCmdLine& cmdLine) {
    CliKeloViewImpl::checkUsage(cmdLine);
    prepareInput();
    CliUtil::checkAppName(appName_, usage_);
    if (longFlag_ && taskId_ == 0) raise(50058, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__);
    if (!stateOption_.empty() && taskId_ != 0) raise(50062, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__);
    if (!stateOption_.empty())
        filter_ = singleStateFilter();
    else if (taskId_ == 0)
        filter_ = "(state=\"running\")";
    if (tagGiven_ && taskId_ != 0) raise(50131, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__);
    if (counterGiven_ && taskId_ != 0) raise(50063, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__);
}

std::string CliKeloViewTaskImpl::singleStateFilter() const {
    const std::vector<std::string> parts = stateParts();
    if (parts.empty()) raise(50116, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__, {stateOption_});
    const std::string& part = parts.front();
    if (part.size() < 3) raise(50120, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__, {part});
    const std::string state = lowerTrimmed(part);
    const char* canonical = nullptr;
    for (const StateNames& names : CLI_KELO_VIEW_TASK_IMPL_STATES) {
        const std::string shortText = lowerTrimmed(CliUtil::getMessage(names.shortId, names.shortDefault));
        if (isBeginningOf(state, names.canonical) || isBeginningOf(state, shortText) ||
            (names.otherSpelling && isBeginningOf(state, names.otherSpelling))) {
            canonical = names.canonical;
            break;
        }
    }
    if (!canonical && state != "all") raise(50120, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__, {part});
    if (!canonical || parts.size() > 1) raise(50117, CLI_KELO_VIEW_TASK_IMPL_UNIT, __LINE__, {stateOption_});
    return std::string("state=\"") + canonical + "\"";
}

int CliKeloViewTaskImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloViewTaskImplLogger(), "CliKeloViewTaskImpl::executeSubCmd Entered.");
    kelo__lumViewTaskResponse response{};
    const int result = soap_call_kelo__lumViewTask(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                   const_cast<char*>(appName_.c_str()), sessionId_, taskId_,
                                                   const_cast<char*>(filter_.c_str()), counter_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    kelo__TaskAttributeVector* records = response.taskAttrVector;
    if (!records || records->__size <= 0) {
        const bool stateGiven = !stateOption_.empty();
        std::string line;
        if (taskId_ != 0)
            line = CliUtil::formatMessage(
                50077, {appName_.c_str(), CliUtil::toText(sessionId_).c_str(), CliUtil::toText(taskId_).c_str()},
                "No such task.");
        else if (tagGiven_)
            line = stateGiven ? CliUtil::getMessage(50132, "No task with the given tag found in the given state.")
                              : CliUtil::getMessage(50133, "No running task with the given tag found.");
        else
            line = stateGiven ? CliUtil::getMessage(50078, "No task found in the given state.")
                              : CliUtil::getMessage(50079, "No running task found.");
        std::cout << line << '\n';
        return 0;
    }
    if (longFlag_)
        for (int i = 0; i < records->__size; ++i) printLong(records->__ptr[i]);
    else
        printTable(records->__ptr, records->__size);
    return 0;
}

void CliKeloViewTaskImpl::printTable(kelo__TaskAttribute* records, int count) const {
    if (sortWanted()) std::qsort(records, count, sizeof(kelo__TaskAttribute), compareTasks);
    std::cout << CliUtil::formatMessage(50771, {appName_.c_str(), CliUtil::toText(sessionId_).c_str()}, "<NULL>")
              << std::endl;
    const char* const FORMAT = "%-8s%-8s%-16s%-16s%-16s%-8s%-8s\n";
    std::printf(FORMAT, "TASK", "STATUS", "SUBMITTED", "STARTED", "ENDED", "RETRIED", "HOST");
    for (int i = 0; i < count; ++i) {
        const kelo__TaskAttribute& r = records[i];
        // An absent runHost shows "-" like the other absent texts.
        std::string host = textOrDash(r.runHost);
        host = host.substr(0, host.find(';'));
        std::printf(FORMAT, CliUtil::fitWidth(std::to_string(static_cast<int32_t>(r.taskId)), 7).c_str(),
                    cliKeloViewTaskImplShortName(r.state).c_str(), CliUtil::formatTime(r.submitTime).c_str(),
                    CliUtil::formatTime(r.startTime).c_str(), CliUtil::formatTime(r.endTime).c_str(),
                    CliUtil::fitWidth(static_cast<uint32_t>(r.rerunCount), 7).c_str(),
                    CliUtil::fitWidth(host, 7).c_str());
    }
    std::fflush(stdout);
}

void CliKeloViewTaskImpl::printLong(const kelo__TaskAttribute& r) const {
    std::string storage;
    CliUtil::printNumber(50701, r.taskId);
    CliUtil::printMessage(50702, r.taskTag);
    CliUtil::printMessage(50703, cliKeloViewTaskImplLongName(r.state, storage));
    CliUtil::printMessage(50704, appName_.c_str());
    CliUtil::printNumber(50705, sessionId_);
    CliUtil::printTimeMs(50706, r.submitTime, r.submitTimeUsec);
    CliUtil::printTimeMs(50707, r.startTime, r.startTimeUsec);
    CliUtil::printTimeMs(50708, r.endTime, r.endTimeUsec);
    CliUtil::printSize(50709, r.inputMsgSize);
    CliUtil::printSize(50710, r.outputMsgSize);
    CliUtil::printNumber(50711, r.rerunCount);
    CliUtil::printMessage(50712, r.runHost);
    CliUtil::printNumber(50713, r.siPid);
    CliUtil::printMessage(50732, r.lastFailureReason && *r.lastFailureReason ? r.lastFailureReason : nullptr);
    CliUtil::printMessage(50733, r.comment);
    std::cout.flush();
}
