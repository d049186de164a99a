#ifndef SERVERS_LUM_TESTS_ADMINCOMMANDDOUBLES_H
#define SERVERS_LUM_TESTS_ADMINCOMMANDDOUBLES_H

#include "servers/lum/admin/IAdminCommand.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An administration command that records every call ("execute", "onOkResp:o1",
// "onFailResp:o1:<code>", ...), fails the step named in failAt with a last
// error of code 0xc8006298, and waits for the session managers in `orks`
// (entered as pending by callOrk).
class RecordingCommand : public IAdminCommand {
public:
    explicit RecordingCommand(std::vector<std::string> orks = {}, std::string failAt = "")
        : orks_(std::move(orks)), failAt_(std::move(failAt)) {}

    int32_t execute(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t sendError(struct soap* context, IVorErrorInfo* error, bool deferred) override;
    bool hasError() override;
    int32_t authenticate(ACE_CString& userName) override;
    int32_t checkPermission() override;
    bool removePending(const ACE_CString& orkId) override;
    bool hasPending() override;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count, const void* result) override;
    int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) override;
    int32_t audit() override;
    int32_t readRequest(struct soap* context) override;

    std::vector<std::string> calls();
    size_t count(const std::string& call);
    std::string clientId();
    // Runs inside callOrk, after the pending ids are entered.
    std::function<void()> duringCallOrk;
    // The context sendError was given.
    struct soap* errorContext = nullptr;

private:
    int32_t step(const std::string& name);
    void record(const std::string& call);

    std::recursive_mutex lock_;
    std::vector<std::string> calls_;
    std::vector<std::string> orks_;
    std::vector<std::string> pending_;
    std::string failAt_;
    std::string clientId_;
    int32_t errorCode_ = 0;
};

#endif
