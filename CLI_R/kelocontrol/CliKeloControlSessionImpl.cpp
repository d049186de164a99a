#include "CLI_R/kelocontrol/CliKeloControlImpl.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"

#include <log4cxx/logger.h>

#include <iostream>
#include <strings.h>

namespace {

const char CLI_KELO_CONTROL_SESSION_IMPL_UNIT[] = "CliKeloControlSessionImpl.cpp";
const int32_t CLI_KELO_CONTROL_SESSION_IMPL_BAD_OBJECT = 50090;
const int32_t CLI_KELO_CONTROL_SESSION_IMPL_EMPTY_OBJECT = 50104;
const int32_t TAG_WITH_IDS = 50122;
const int32_t CLI_KELO_CONTROL_SESSION_IMPL_COMMENT_TOO_LONG = 50118;
const size_t CLI_KELO_CONTROL_SESSION_IMPL_MAX_COMMENT = 256;
const uint32_t CLI_KELO_CONTROL_SESSION_IMPL_MAX_ID = 4294967295u;

log4cxx::LoggerPtr cliKeloControlSessionImplLogger(const char* className) {
    return log4cxx::Logger::getLogger(std::string("CLI.kelocontrol.") + className);
}

}  // namespace

CliKeloControlSessionImpl::CliKeloControlSessionImpl() {
    usage_.flagLetters = "hV";
    usage_.valueLetters = "uxtm";
    usage_.usageId = 50831;
    usage_.usageText =
        "Usage: kelocontrol session kill|suspend|resume application_name [-t session_tag] [-m comment] [-u user_name] "
        "[-x password]\n"
        "       kelocontrol session kill|suspend|resume applicaton_name:session_ID[,session_ID2,...] [-m comment] [-u "
        "user_name] [-x password]\n"
        "       kelocontrol session [-h|-V]";
}

void CliKeloControlSessionImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionImpl"), "CliKeloControlSessionImpl::getUserInput Entered.");
    readCommonInput(cmdLine);
    cmdLine.getOptionValue('m', comment_);
    std::string tag;
    tagGiven_ = cmdLine.getOptionValue('t', tag);
    if (tagGiven_) {
        CliUtil::checkConfigValue("sessionTag", tag.c_str());
        if (!tag.empty()) {
            filter_ = "sessionTag=\"" + tag + "\"";
            sessionTag_ = tag;
        }
    }
}

void CliKeloControlSessionImpl::prepareInput() {
    std::vector<std::string> parts;
    CliUtil::tokenize(objectText_, parts, ":");
    if (parts.empty()) cli::raiseUsage(CLI_KELO_CONTROL_SESSION_IMPL_EMPTY_OBJECT, CLI_KELO_CONTROL_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
    if (parts.size() > 2) cli::raiseUsage(CLI_KELO_CONTROL_SESSION_IMPL_BAD_OBJECT, CLI_KELO_CONTROL_SESSION_IMPL_UNIT, __LINE__, {objectText_.c_str()}, usage_);
    appName_ = parts[0];
    sessionIds_.clear();
    if (parts.size() < 2) return;
    std::vector<std::string> pieces;
    CliUtil::tokenize(parts[1], pieces, ",");
    for (const std::string& piece : pieces) {
        // "app:" has one empty piece: all sessions.
        if (piece.empty() && pieces.size() == 1) break;
        sessionIds_.push_back(CliUtil::getSessionId(piece, CLI_KELO_CONTROL_SESSION_IMPL_MAX_ID, 1, usage_));
    }
}

void CliKeloControlSessionImpl::checkUsage(CliCmdLine&) {
    checkCommon("CliKeloControlSessionImpl");
    prepareInput();
    if (!sessionIds_.empty() && tagGiven_) cli::raiseUsage(TAG_WITH_IDS, CLI_KELO_CONTROL_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
    CliUtil::checkAppName(appName_, usage_);
    if (comment_.size() > CLI_KELO_CONTROL_SESSION_IMPL_MAX_COMMENT) cli::raiseUsage(CLI_KELO_CONTROL_SESSION_IMPL_COMMENT_TOO_LONG, CLI_KELO_CONTROL_SESSION_IMPL_UNIT, __LINE__, {"256"}, usage_);
}

int CliKeloControlSessionImpl::callOne(CliSoapProxy& proxy, const Call& call, const Messages& messages,
                                       uint32_t sessionId) {
    const int result = call(sessionId);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    if (sessionId != 0)
        std::cout << CliUtil::formatMessage(messages.oneSession, {appName_.c_str(), CliUtil::toText(sessionId).c_str()},
                                            messages.oneSessionText);
    else if (!sessionTag_.empty())
        std::cout << CliUtil::formatMessage(messages.taggedSessions, {sessionTag_.c_str(), appName_.c_str()},
                                            messages.taggedSessionsText);
    else
        std::cout << CliUtil::formatMessage(messages.allSessions, {appName_.c_str()}, messages.allSessionsText);
    std::cout << std::endl;
    return 0;
}

int CliKeloControlSessionImpl::runCalls(CliSoapProxy& proxy, const Call& call, const Messages& messages) {
    if (sessionIds_.empty()) return callOne(proxy, call, messages, 0);
    std::string lastFault;
    bool failed = false;
    for (uint32_t sessionId : sessionIds_) {
        const int result = callOne(proxy, call, messages, sessionId);
        if (CliSoapProxy::isConnectFailure(result)) return result;
        if (result == SOAP_OK) continue;
        proxy.printFault();
        lastFault = proxy.getFaultText();
        failed = true;
    }
    // Every id is tried and every fault shown, but a list with a failed call
    // must not end with status 0: it ends with the last fault.
    if (failed) cli::raise(cli::DIRECTOR_FAULT, CLI_KELO_CONTROL_SESSION_IMPL_UNIT, __LINE__, {lastFault.c_str()});
    return 0;
}

void CliKeloControlSessionKillImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionKillImpl"), "CliKeloControlSessionKillImpl::getUserInput Entered.");
    CliKeloControlSessionImpl::getUserInput(cmdLine);
    checkUsage(cmdLine);
}

int CliKeloControlSessionKillImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionKillImpl"), "CliKeloControlSessionKillImpl::executeSubCmd Entered.");
    static const Messages messages = {
        50804, "Killed the specified session.",
        50923, "Killed all sessions that match the session tag in the given application.",
        50805, "Killed all sessions in the application."};
    return runCalls(proxy, [&](uint32_t sessionId) {
        kelo__lumTerminateSessionResponse response{};
        return soap_call_kelo__lumTerminateSession(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                   const_cast<char*>(appName_.c_str()), sessionId,
                                                   const_cast<char*>(comment_.c_str()),
                                                   const_cast<char*>(filter_.c_str()), &response);
    }, messages);
}

void CliKeloControlSessionSuspendImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionSuspendImpl"), "CliKeloControlSessionSuspendImpl::getUserInput Entered.");
    CliKeloControlSessionImpl::getUserInput(cmdLine);
    checkUsage(cmdLine);
}

int CliKeloControlSessionSuspendImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionSuspendImpl"),
                  "CliKeloControlSessionSuspendImpl::executeSubCmd Entered.");
    static const Messages messages = {
        50808, "The session suspended.",
        50925, "Suspended all sessions that match the session tag in the given application.",
        50809, "Suspended all sessions in the application."};
    return runCalls(proxy, [&](uint32_t sessionId) {
        kelo__lumStopSessionResponse response{};
        return soap_call_kelo__lumStopSession(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                              const_cast<char*>(appName_.c_str()), sessionId,
                                              const_cast<char*>(comment_.c_str()), const_cast<char*>(filter_.c_str()),
                                              &response);
    }, messages);
}

void CliKeloControlSessionResumeImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionResumeImpl"), "CliKeloControlSessionResumeImpl::getUserInput Entered.");
    CliKeloControlSessionImpl::getUserInput(cmdLine);
    checkUsage(cmdLine);
}

int CliKeloControlSessionResumeImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlSessionImplLogger("CliKeloControlSessionResumeImpl"), "CliKeloControlSessionResumeImpl::executeSubCmd Entered.");
    static const Messages messages = {
        50806, "Resumed the specified session.",
        50924, "Resumed all sessions that match the session tag in the given application.",
        50807, "Resumed all sessions in the application."};
    return runCalls(proxy, [&](uint32_t sessionId) {
        kelo__lumResumeSessionResponse response{};
        return soap_call_kelo__lumResumeSession(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                const_cast<char*>(appName_.c_str()), sessionId,
                                                const_cast<char*>(comment_.c_str()),
                                                const_cast<char*>(filter_.c_str()), &response);
    }, messages);
}
