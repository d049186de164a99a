#include "pam_logon.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace {

const char kService[] = "kelo";

const int kLogonFailure = 1326;
const int kAccountExpired = 1793;
const int kPasswordMustChange = 1907;

// Answers every prompt that hides its echo with the password; the rest get
// no answer. PAM frees what is handed back.
int answerWithPassword(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0) return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!answers) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i)
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answers[i].resp = strdup(static_cast<const char*>(data));
    *responses = answers;
    return PAM_SUCCESS;
}

int logonError(int pamStatus) {
    switch (pamStatus) {
    case PAM_ACCT_EXPIRED:
        return kAccountExpired;
    case PAM_NEW_AUTHTOK_REQD:
    case PAM_AUTHTOK_EXPIRED:
        return kPasswordMustChange;
    default:
        return kLogonFailure;
    }
}

}  // namespace

int pamPasswordLogon(const std::string& account, const std::string& password, std::string& reason) {
    pam_conv conversation{answerWithPassword, const_cast<char*>(password.c_str())};
    pam_handle_t* handle = nullptr;
    int status = pam_start(kService, account.c_str(), &conversation, &handle);
    if (status != PAM_SUCCESS) {
        reason = handle ? pam_strerror(handle, status) : "PAM could not start";
        if (handle) pam_end(handle, status);
        return kLogonFailure;
    }
    status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status != PAM_SUCCESS) reason = pam_strerror(handle, status);
    pam_end(handle, status);
    return status == PAM_SUCCESS ? 0 : logonError(status);
}
