#include "testing/testork/OrkLink.h"

#include "messaging/core/Channel.h"
#include "messaging/calls/Stub.h"

#include <ace/Unbounded_Set.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace testork {

namespace {

std::mutex outputLock;

std::string hexOf(const ACE_Message_Block* block) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const ACE_Message_Block* b = block; b; b = b->cont())
        for (size_t i = 0; i < b->length(); ++i) {
            const unsigned char c = static_cast<unsigned char>(b->rd_ptr()[i]);
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
    return hex;
}

std::string errorText(const IVorErrorInfo* error) {
    if (!error) return "none";
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(error->getCode()));
    std::string text = code;
    for (const ACE_CString& argument : error->getArguments()) text += std::string(" ") + argument.c_str();
    return text;
}

std::mutex scriptLock;
std::map<std::string, std::string>& scripts() {
    static std::map<std::string, std::string> table;
    return table;
}

std::string scriptOf(const std::string& method) {
    std::lock_guard<std::mutex> guard(scriptLock);
    auto found = scripts().find(method);
    return found == scripts().end() ? std::string() : found->second;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The text after the first n words and the blank that follows them.
std::string afterWords(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) return "";
        at = text.find(' ', at);
        if (at == std::string::npos) return "";
    }
    return text.substr(at + 1);
}

// One field of an "args" line; a line break in the value is written "\n".
std::string field(const char* name, const std::string& value) {
    std::string written;
    for (char c : value) written += c == '\n' ? std::string("\\n") : std::string(1, c);
    return std::string("\t") + name + "=" + written;
}

std::string text(const OrkLink::Text& value) { return value ? value->c_str() : ""; }

// The getAppInfo answer of an "ok" script: up to ten numbers, then pairs
// and "error=<text>", the last error's text.
AppOutput appOutputOf(const std::vector<std::string>& words) {
    AppOutput output;
    size_t at = 1;
    for (int i = 0; i < AppOutput::COUNTER_COUNT + AppOutput::VALUE_COUNT && at < words.size(); ++i, ++at) {
        if (words[at].find('|') != std::string::npos) break;
        const long value = std::stol(words[at]);
        if (i < AppOutput::COUNTER_COUNT)
            output.counters[i] = static_cast<uint32_t>(value);
        else
            output.values[i - AppOutput::COUNTER_COUNT] = static_cast<int32_t>(value);
    }
    for (; at < words.size(); ++at) {
        if (words[at].rfind("error=", 0) == 0) output.lastErrorText = words[at].substr(6).c_str();
        const size_t bar = words[at].find('|');
        if (bar == std::string::npos) continue;
        output.pairs.push_back({words[at].substr(0, bar).c_str(), words[at].substr(bar + 1).c_str()});
    }
    return output;
}

// The terminateTask answer of an "ok" script: after "ok", one word per task,
// "<id>|<result>|<message>" (the message may not hold a blank).
void terminateResultsOf(const std::vector<std::string>& words, TaskTerminateResultVector& results) {
    for (size_t at = 1; at < words.size(); ++at) {
        const size_t first = words[at].find('|');
        const size_t second = first == std::string::npos ? first : words[at].find('|', first + 1);
        if (second == std::string::npos) continue;
        TaskTerminateResult* result = new TaskTerminateResult;
        result->taskId = static_cast<uint32_t>(std::stoul(words[at].substr(0, first)));
        result->result = std::stoi(words[at].substr(first + 1, second - first - 1));
        result->message = words[at].substr(second + 1).c_str();
        results.push_back(result);
    }
}

std::string joined(const TaskIdList* ids) {
    std::string text;
    if (!ids) return text;
    for (uint32_t id : *ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

}  // namespace

bool setScript(const std::string& method, const std::string& script) {
    const std::vector<std::string> words = wordsOf(script);
    if (!words.empty() && words[0] != "ok" && !(words[0] == "fail" && words.size() >= 2)) return false;
    std::lock_guard<std::mutex> guard(scriptLock);
    if (words.empty())
        scripts().erase(method);
    else
        scripts()[method] = script;
    return true;
}

void say(const std::string& line) {
    std::lock_guard<std::mutex> guard(outputLock);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

OrkLink::OrkLink(tranzo::Channel* channel, IOrkRegisterProxy* proxy, const ACE_CString& url,
                 const VorStringVector& attributes)
    : IOrkRegisterClient(proxy),
      channel_(channel->reference()),
      stub_(new tranzo::Stub(IOrkRegisterResp::InterfaceNameTable[0], channel)),
      bound_(-1),
      url_(url),
      attributes_(attributes) {
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IOrkRegisterResp::registerPrototypes(prototypes);
    bound_ = stub_->bind(prototypes, static_cast<IOrkRegisterResp::CallCompletionImp*>(this));
}

int OrkLink::registerAs(const ACE_CString& orkId, bool old, bool withAttributes) {
    orkId_ = orkId;
    const VorStringVector none;
    const VorStringVector& attributes = withAttributes ? attributes_ : none;
    return old ? registerORK(orkId, url_, &attributes) : registerORKEx(orkId, url_, &attributes, 3);
}

void OrkLink::close() {
    if (stub_) stub_->destroy();
    stub_ = nullptr;
    if (channel_) channel_->destroy();
    channel_ = nullptr;
}

void OrkLink::complete(int32_t error, tranzo::Call* call) {
    if (error != 0) say("closed " + std::to_string(error));
    IOrkRegisterResp::CallCompletionImp::complete(error, call);
}

void OrkLink::ping() {
    say("ping");
    const int sent = registerORKEx(orkId_, url_, &attributes_, 3);
    if (sent != 0) say("send failed registerORKEx " + std::to_string(sent));
}

void OrkLink::orkRegistered(const ACE_CString& orkId) { say(std::string("orkRegistered ") + orkId.c_str()); }

void OrkLink::orkRegisterFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    say(std::string("orkRegisterFailed ") + orkId.c_str() + " " + errorText(errorInfo.get()));
}

void OrkLink::orkUnregistered(const ACE_CString& orkId) { say(std::string("orkUnregistered ") + orkId.c_str()); }

void OrkLink::orkUnregisteredFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    say(std::string("orkUnregisteredFailed ") + orkId.c_str() + " " + errorText(errorInfo.get()));
}

void OrkLink::request(const char* method, const ACE_CString& clientId, const ACE_CString& orkId) {
    say(std::string(method) + " " + clientId.c_str() + " " + orkId.c_str());
}

void OrkLink::carried(const char* method, const ACE_CString& clientId, const ACE_CString& orkId,
                      const std::string& fields) {
    say(std::string("args ") + method + " " + clientId.c_str() + fields);
    const std::string script = scriptOf(method);
    if (script.empty()) return;
    const std::vector<std::string> words = wordsOf(script);
    const IOrkCallBack handle{0, 0};
    const std::string name(method);
    int sent = 0;
    if (words[0] == "fail") {
        vor::ArgList arguments;
        for (size_t i = 2; i < words.size(); ++i) arguments.push_back(words[i].c_str());
        const VorErrorInfo failed(static_cast<int32_t>(std::stoul(words[1], nullptr, 16)), "test_ork", "", "failed",
                                  arguments);
        if (name == "getAppInfo") sent = getAppInfoRespFailed(&handle, clientId, orkId, &failed);
        if (name == "getSessionInfo") sent = getSessionInfoRespFailed(&handle, clientId, orkId, &failed);
        if (name == "terminateSession") sent = terminateSessionRespFailed(&handle, clientId, orkId, &failed);
        if (name == "stopSession") sent = stopSessionRespFailed(&handle, clientId, orkId, &failed);
        if (name == "resumeSession") sent = resumeSessionRespFailed(&handle, clientId, orkId, &failed);
        if (name == "modSession") sent = modSessionRespFailed(&handle, clientId, orkId, &failed);
        if (name == "getTaskInfo") sent = getTaskInfoRespFailed(&handle, clientId, orkId, &failed);
        if (name == "terminateTask") sent = terminateTaskRespFail(&handle, clientId, orkId, &failed);
        if (name == "disableApp") sent = disableAppRespFailed(&handle, clientId, orkId, &failed);
        if (name == "shutdownApp") sent = shutdownAppRespFailed(&handle, clientId, orkId, &failed);
        if (name == "setLogLevel") sent = setLogLevelRespFailed(&handle, clientId, orkId, &failed);
    } else if (name == "getAppInfo") {
        const AppOutput output = appOutputOf(words);
        sent = getAppInfoResp(&handle, clientId, orkId, &output);
    } else if (name == "getSessionInfo") {
        const uint32_t count = words.size() > 1 ? static_cast<uint32_t>(std::stoul(words[1])) : 0;
        sent = getSessionInfoResp(&handle, clientId, orkId, count, ACE_CString(afterWords(script, 2).c_str()));
    } else if (name == "terminateSession") {
        sent = terminateSessionResp(&handle, clientId, orkId);
    } else if (name == "stopSession") {
        sent = stopSessionResp(&handle, clientId, orkId);
    } else if (name == "resumeSession") {
        sent = resumeSessionResp(&handle, clientId, orkId);
    } else if (name == "modSession") {
        sent = modSessionResp(&handle, clientId, orkId);
    } else if (name == "getTaskInfo") {
        const uint32_t count = words.size() > 1 ? static_cast<uint32_t>(std::stoul(words[1])) : 0;
        sent = getTaskInfoResp(&handle, clientId, orkId, count, ACE_CString(afterWords(script, 2).c_str()));
    } else if (name == "terminateTask") {
        TaskTerminateResultVector results;
        terminateResultsOf(words, results);
        sent = terminateTaskResp(&handle, clientId, orkId, &results);
        for (TaskTerminateResult* result : results) delete result;
    } else if (name == "disableApp") {
        sent = disableAppResp(&handle, clientId, orkId);
    } else if (name == "shutdownApp") {
        sent = shutdownAppResp(&handle, clientId, orkId);
    } else if (name == "setLogLevel") {
        sent = setLogLevelResp(&handle, clientId, orkId);
    }
    if (sent != 0) say("send failed " + name + " answer " + std::to_string(sent));
}

void OrkLink::getAppInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) {
    request("getAppInfo", clientId, orkId);
    carried("getAppInfo", clientId, orkId, field("app", text(appName)));
}
void OrkLink::getSessionInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text query,
                             uint32_t cap) {
    request("getSessionInfo", clientId, orkId);
    carried("getSessionInfo", clientId, orkId, field("query", text(query)) + field("cap", std::to_string(cap)));
}
void OrkLink::getTaskInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text query,
                          uint32_t cap) {
    request("getTaskInfo", clientId, orkId);
    carried("getTaskInfo", clientId, orkId, field("query", text(query)) + field("cap", std::to_string(cap)));
}
void OrkLink::terminateTask(Text user, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                            uint32_t sessionId, corvCDRMarshal::Owned<TaskIdList> taskIds, Text query, Text last) {
    request("terminateTask", clientId, orkId);
    carried("terminateTask", clientId, orkId,
            field("user", text(user)) + field("app", text(appName)) + field("session", std::to_string(sessionId)) +
                field("tasks", joined(taskIds.get())) + field("query", text(query)) + field("last", text(last)));
}
void OrkLink::terminateSession(Text user, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                      uint32_t sessionId, Text query, Text last) {
    request("terminateSession", clientId, orkId);
    carried("terminateSession", clientId, orkId,
            field("user", text(user)) + field("app", text(appName)) +
                field("session", std::to_string(sessionId)) + field("query", text(query)) +
                field("last", text(last)));
}
void OrkLink::stopSession(Text user, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                      uint32_t sessionId, Text query, Text last) {
    request("stopSession", clientId, orkId);
    carried("stopSession", clientId, orkId,
            field("user", text(user)) + field("app", text(appName)) +
                field("session", std::to_string(sessionId)) + field("query", text(query)) +
                field("last", text(last)));
}
void OrkLink::resumeSession(Text user, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                      uint32_t sessionId, Text query, Text last) {
    request("resumeSession", clientId, orkId);
    carried("resumeSession", clientId, orkId,
            field("user", text(user)) + field("app", text(appName)) +
                field("session", std::to_string(sessionId)) + field("query", text(query)) +
                field("last", text(last)));
}
void OrkLink::modSession(Text user, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                      uint32_t sessionId, Text query, Text last) {
    request("modSession", clientId, orkId);
    carried("modSession", clientId, orkId,
            field("user", text(user)) + field("app", text(appName)) +
                field("session", std::to_string(sessionId)) + field("query", text(query)) +
                field("last", text(last)));
}
void OrkLink::disableApp(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) {
    request("disableApp", clientId, orkId);
    carried("disableApp", clientId, orkId, field("app", text(appName)));
}
void OrkLink::shutdownApp(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) {
    request("shutdownApp", clientId, orkId);
    carried("shutdownApp", clientId, orkId, field("app", text(appName)));
}
void OrkLink::setLogLevel(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName,
                          Text loggerName, int32_t level) {
    request("setLogLevel", clientId, orkId);
    carried("setLogLevel", clientId, orkId,
            field("app", text(appName)) + field("logger", text(loggerName)) + field("level", std::to_string(level)));
}
void OrkLink::syncLogLevel(Text, Text loggerName, int32_t level) {
    say(std::string("syncLogLevel ") + (loggerName ? loggerName->c_str() : "") + " " + std::to_string(level));
}

// Answered as accepted: an error object of code 0 travels as none.
void OrkLink::prestartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    say(std::string("prestartApplication ") + orkId.c_str() + " " + hexOf(appProfile.get()));
    const VorErrorInfo accepted(0, "", "", "", {});
    const int sent = prestartApplicationResp(orkId, &accepted);
    if (sent != 0) say("send failed prestartApplicationResp " + std::to_string(sent));
}

void OrkLink::restartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    say(std::string("restartApplication ") + orkId.c_str() + " " + hexOf(appProfile.get()));
    const VorErrorInfo accepted(0, "", "", "", {});
    const int sent = restartApplicationResp(orkId, &accepted);
    if (sent != 0) say("send failed restartApplicationResp " + std::to_string(sent));
}

void OrkLink::cleanupApplications(VorMessageBlockVector& applications) {
    say("cleanupApplications " + std::to_string(applications.size()));
}

int sendAnswer(OrkLink& link, const std::string& method, const ACE_CString& clientId, const ACE_CString& orkId) {
    const IOrkCallBack handle{0, 0};
    const VorErrorInfo failed(static_cast<int32_t>(0x89000001), "test_ork", "", "failed", {});
    const ACE_CString result("result");
    AppOutput output;
    TaskTerminateResultVector results;
    if (method == "getAppInfoResp") return link.getAppInfoResp(&handle, clientId, orkId, &output);
    if (method == "getSessionInfoResp") return link.getSessionInfoResp(&handle, clientId, orkId, 1, result);
    if (method == "getTaskInfoResp") return link.getTaskInfoResp(&handle, clientId, orkId, 1, result);
    if (method == "terminateTaskResp") {
        TaskTerminateResult one;
        one.taskId = 1;
        one.message = "terminated";
        results.push_back(&one);
        const int sent = link.terminateTaskResp(&handle, clientId, orkId, &results);
        results.clear();
        return sent;
    }
    if (method == "terminateSessionResp") return link.terminateSessionResp(&handle, clientId, orkId);
    if (method == "stopSessionResp") return link.stopSessionResp(&handle, clientId, orkId);
    if (method == "resumeSessionResp") return link.resumeSessionResp(&handle, clientId, orkId);
    if (method == "modSessionResp") return link.modSessionResp(&handle, clientId, orkId);
    if (method == "setLogLevelResp") return link.setLogLevelResp(&handle, clientId, orkId);
    if (method == "disableAppResp") return link.disableAppResp(&handle, clientId, orkId);
    if (method == "shutdownAppResp") return link.shutdownAppResp(&handle, clientId, orkId);
    if (method == "getAppInfoRespFailed") return link.getAppInfoRespFailed(&handle, clientId, orkId, &failed);
    if (method == "getSessionInfoRespFailed") return link.getSessionInfoRespFailed(&handle, clientId, orkId, &failed);
    if (method == "getTaskInfoRespFailed") return link.getTaskInfoRespFailed(&handle, clientId, orkId, &failed);
    if (method == "terminateTaskRespFail") return link.terminateTaskRespFail(&handle, clientId, orkId, &failed);
    if (method == "terminateSessionRespFailed")
        return link.terminateSessionRespFailed(&handle, clientId, orkId, &failed);
    if (method == "stopSessionRespFailed") return link.stopSessionRespFailed(&handle, clientId, orkId, &failed);
    if (method == "resumeSessionRespFailed") return link.resumeSessionRespFailed(&handle, clientId, orkId, &failed);
    if (method == "modSessionRespFailed") return link.modSessionRespFailed(&handle, clientId, orkId, &failed);
    if (method == "setLogLevelRespFailed") return link.setLogLevelRespFailed(&handle, clientId, orkId, &failed);
    if (method == "disableAppRespFailed") return link.disableAppRespFailed(&handle, clientId, orkId, &failed);
    if (method == "shutdownAppRespFailed") return link.shutdownAppRespFailed(&handle, clientId, orkId, &failed);
    return -2;
}

}  // namespace testork
