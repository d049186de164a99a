#include "servers/lum/tests/admin/AdminCommandDoubles.h"

#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"

#include <algorithm>

int32_t RecordingCommand::step(const std::string& name) {
    record(name);
    if (name != failAt_) return 0;
    vor::setLastError(new VorErrorInfo(lum::ADMIN_QUEUE_FAILED, VOR_LOCATION, "", "", {"test"}));
    return lum::ADMIN_QUEUE_FAILED;
}

void RecordingCommand::record(const std::string& call) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    calls_.push_back(call);
}

int32_t RecordingCommand::execute(const ACE_CString& clientId) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        clientId_ = clientId.c_str();
    }
    return step("execute");
}

int32_t RecordingCommand::resp(const ACE_CString&) { return step("resp"); }

int32_t RecordingCommand::sendError(struct soap* context, IVorErrorInfo* error, bool deferred) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    errorContext = context;
    record("sendError:" + std::string(deferred ? "deferred" : "now") + ":" +
           std::to_string(error ? error->getCode() & 0xffffff : 0));
    return 0;
}

bool RecordingCommand::hasError() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return errorCode_ != 0;
}

int32_t RecordingCommand::authenticate(ACE_CString& userName) {
    userName = "tester";
    return step("authenticate");
}

int32_t RecordingCommand::checkPermission() { return step("checkPermission"); }

bool RecordingCommand::removePending(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = std::find(pending_.begin(), pending_.end(), orkId.c_str());
    if (found == pending_.end()) return false;
    pending_.erase(found);
    return true;
}

bool RecordingCommand::hasPending() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return !pending_.empty();
}

int32_t RecordingCommand::callOrk(const ACE_CString&) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        pending_ = orks_;
    }
    record("callOrk");
    if (duringCallOrk) duringCallOrk();
    record("callOrk returns");
    return 0;
}

int32_t RecordingCommand::onOkResp(const ACE_CString&, const ACE_CString& orkId, int32_t count, const void*) {
    record("onOkResp:" + std::string(orkId.c_str()) + ":" + std::to_string(count));
    return 0;
}

int32_t RecordingCommand::onFailResp(const ACE_CString&, const ACE_CString& orkId, const IVorErrorInfo* error) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    errorCode_ = error ? error->getCode() : -1;
    record("onFailResp:" + std::string(orkId.c_str()) + ":" + std::to_string(error ? error->getCode() & 0xffffff : 0));
    return 0;
}

int32_t RecordingCommand::audit() { return step("audit"); }

int32_t RecordingCommand::readRequest(struct soap*) { return step("readRequest"); }

std::vector<std::string> RecordingCommand::calls() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return calls_;
}

size_t RecordingCommand::count(const std::string& call) {
    const std::vector<std::string> all = calls();
    return static_cast<size_t>(std::count(all.begin(), all.end(), call));
}

std::string RecordingCommand::clientId() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return clientId_;
}
