#include "CLI_R/keloview/CliKeloViewAppImpl.h"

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

const char CLI_KELO_VIEW_APP_IMPL_UNIT[] = "CliKeloViewAppImpl.cpp";

CliImplRegistration registration("app", [] { return new CliKeloViewAppImpl(); });

VOR_LOGGER(cliKeloViewAppImplLogger, "CLI.keloview.CliKeloViewAppImpl")

const std::vector<const char*> STATE_ORDER = {"enabled", "disabled"};

int compareApps(const void* left, const void* right) {
    const kelo__AppAttribute& a = *static_cast<const kelo__AppAttribute*>(left);
    const kelo__AppAttribute& b = *static_cast<const kelo__AppAttribute*>(right);
    if (const int byState = CliKeloViewImpl::compareStates(a.state, b.state, STATE_ORDER)) return byState;
    return strcasecmp(a.appName ? a.appName : "", b.appName ? b.appName : "");
}

}  // namespace

CliKeloViewAppImpl::CliKeloViewAppImpl() {
    usage_.valueLetters = "uxsc";
    usage_.flagLetters = "hVlp";
    usage_.usageId = 50826;
    usage_.usageText =
        "Usage: keloview app application_name [-l|-p] [-u user_name] [-x password]\n"
        "       keloview app [-c consumer_ID] [-s all|\"enabled|disabled\"] [-u user_name] [-x password]\n"
        "       keloview app [-h] [-V]";
}

void CliKeloViewAppImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloViewAppImplLogger(), "CliKeloViewAppImpl::getUserInput Entered.");
    CliKeloViewImpl::getUserInput(cmdLine);
    profileFlag_ = cmdLine.hasFlag('p');
    consumerGiven_ = cmdLine.getOptionValue('c', consumerId_);
    checkUsage(cmdLine);
}

void CliKeloViewAppImpl::prepareInput() { appName_ = splitObjectSpec(1, 1).front(); }

void CliKeloViewAppImpl::checkUsage(CliCmdLine& cmdLine) {
    CliKeloViewImpl::checkUsage(cmdLine);
    if (operandCount_ == 2) {
        prepareInput();
        CliUtil::checkAppName(appName_, usage_);
    }
    const bool stateGiven = !stateOption_.empty();
    if (!appName_.empty()) {
        if (consumerGiven_) raise(50087, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__);
        if (stateGiven) raise(50088, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__);
        if (longFlag_ && profileFlag_) raise(50105, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__);
    } else {
        if (longFlag_) raise(50055, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__);
        if (profileFlag_) raise(50056, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__);
    }
    if (stateGiven) {
        filter_ = stateFilter(stateParts(), [this](const std::string& part) -> std::string {
            if (part.size() < 3) raise(50119, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__, {part});
            const std::string state = lowerTrimmed(part);
            if (isBeginningOf(state, "enabled")) return "enabled";
            if (isBeginningOf(state, "disabled")) return "disabled";
            if (state == "all") return std::string();
            raise(50119, CLI_KELO_VIEW_APP_IMPL_UNIT, __LINE__, {part});
        });
    }
}

int CliKeloViewAppImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloViewAppImplLogger(), "CliKeloViewAppImpl::executeSubCmd Entered.");
    kelo__lumViewAppResponse response{};
    const int result = soap_call_kelo__lumViewApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                  const_cast<char*>(appName_.c_str()),
                                                  const_cast<char*>(consumerId_.c_str()),
                                                  const_cast<char*>(filter_.c_str()), longFlag_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    kelo__AppAttributeVector* records = response.appAttrVector;
    if (!records || records->__size <= 0) {
        std::cout << CliUtil::getMessage(50072, "No application found.") << '\n';
        return 0;
    }
    for (int i = 0; profileFlag_ && i < records->__size; ++i) printProfile(records->__ptr[i]);
    for (int i = 0; !profileFlag_ && longFlag_ && i < records->__size; ++i) printLong(records->__ptr[i]);
    if (!profileFlag_ && !longFlag_) printTable(records->__ptr, records->__size);
    return 0;
}

void CliKeloViewAppImpl::printTable(kelo__AppAttribute* records, int count) const {
    if (sortWanted()) std::qsort(records, count, sizeof(kelo__AppAttribute), compareApps);
    std::printf("%-30s%-10s%-14s%-8s%-17s\n", "APPLICATION", "STATUS", "ORK HOST", "ORK PID", "CONSUMER");
    for (int i = 0; i < count; ++i) {
        const kelo__AppAttribute& record = records[i];
        const bool running = record.orkPid > 0;
        const std::string host = running ? CliUtil::fitWidth(textOrDash(record.orkHost), 13) : "-";
        const std::string pid = running ? CliUtil::fitWidth(static_cast<uint32_t>(record.orkPid), 7) : "-";
        std::printf("%-29s %-10s%-14s%-8s%-17s\n", textOrDash(record.appName), textOrDash(record.state), host.c_str(),
                    pid.c_str(), CliUtil::fitWidth(textOrDash(record.consumer), 17).c_str());
    }
    std::fflush(stdout);
}

void CliKeloViewAppImpl::printLong(const kelo__AppAttribute& record) const {
    const bool running = record.orkPid > 0;
    const kelo__AppAttrDetail& detail = record.detail;
    CliUtil::printMessage(50501, record.appName);
    CliUtil::printMessage(50521, record.orkVersion);
    CliUtil::printMessage(50502, record.state);
    CliUtil::printMessage(50503, running ? record.orkHost : nullptr);
    CliUtil::printNumber(50504, running ? record.orkPid : -1);
    CliUtil::printTime(50505, running ? record.orkStartTime : 0);
    CliUtil::printMessage(50506, record.consumer);
    CliUtil::printNumber(50507, detail.openSession);
    CliUtil::printNumber(50508, detail.suspendSession);
    CliUtil::printNumber(50519, detail.totalRunningTask);
    CliUtil::printNumber(50520, detail.totalPendingTask);
    CliUtil::printNumber(running ? 50509 : 50510, detail.closeSession);
    CliUtil::printNumber(running ? 50511 : 50512, detail.abortSession);
    CliUtil::printTime(50513, detail.lastSessionAbortTime);
    CliUtil::printNumber(running ? 50514 : 50515, detail.totalDoneTask);
    CliUtil::printNumber(running ? 50516 : 50517, detail.totalErrorTask);
    // The time, then what the error said when the session manager knows it.
    std::string lastError = CliUtil::formatTime(detail.lastTaskErrorTime);
    if (detail.lastTaskErrorTime != 0 && detail.lastTaskError) lastError += detail.lastTaskError;
    CliUtil::printMessage(50518, lastError.c_str());
    CliUtil::printMessage(50522, hostList(detail.hostPidPairs).c_str());
    std::cout.flush();
}

std::string CliKeloViewAppImpl::stripProfile(const std::string& profile, bool& damaged) {
    damaged = false;
    std::string text = profile;
    const std::string::size_type version = text.find("<Version>");
    if (version != std::string::npos) {
        const std::string::size_type closing = text.find("</Version>", version);
        if (closing == std::string::npos) {
            damaged = true;
            return text;
        }
        text.erase(version, closing + 10 - version);
    }
    const std::string opening = "<PackageVersion ";
    const std::string::size_type first = text.find(opening);
    if (first == std::string::npos) return text;
    std::string kind = "</PackageVersion>";
    std::string::size_type closing = text.find(kind, first);
    if (closing == std::string::npos) {
        kind = "/>";
        closing = text.find(kind, first);
        if (closing == std::string::npos) return text;
    }
    std::string::size_type end = closing + kind.size();
    for (std::string::size_type next = text.find(opening, end); next != std::string::npos;
         next = text.find(opening, end)) {
        const std::string::size_type further = text.find(kind, next);
        if (further == std::string::npos) break;
        end = further + kind.size();
    }
    text.erase(first, std::min(end + 1, text.size()) - first);
    return text;
}

void CliKeloViewAppImpl::printProfile(const kelo__AppAttribute& record) const {
    if (!record.profileData || record.profileData->__size <= 0) {
        std::cout.flush();
        std::cerr << CliUtil::formatMessage(50106, {appName_.c_str()}, "Failed to get application profile.") << '\n';
        return;
    }
    const xsd__base64Binary& data = *record.profileData;
    // The stored profile ends with a NUL; the text stops there.
    std::string bytes(reinterpret_cast<const char*>(data.__ptr), static_cast<size_t>(data.__size));
    bytes = bytes.substr(0, bytes.find('\0'));
    bool damaged = false;
    const std::string text = stripProfile(bytes, damaged);
    if (damaged) std::cout << "!!! Application profile is damaged.\n";
    std::cout << text << std::endl;
}
