#include "security/VorSecurityClient.h"

#include "security/SecurityErrors.h"
#include "security/SecurityGuard.h"
#include "platform/guard/guard.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>

namespace {
const char VOR_SECURITY_CLIENT_UNIT[] = "VorSecurityClient";
}

VorSecurityClient::~VorSecurityClient() = default;

int32_t VorSecurityClient::getUserName(std::string& name) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        char* text = nullptr;
        if (sec_local_username(handle, &text) != 0 || !text)
            vor_security::raise(vor_security::NO_USER_NAME, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        name = text;
        return 0;
    });
}

int32_t VorSecurityClient::initialize() {
    return initialize(userName.empty() && password.empty() && credentialTtl.empty());
}

int32_t VorSecurityClient::initialize(bool useCachedCredential) { return initialize(useCachedCredential, VorData()); }

int32_t VorSecurityClient::initialize(bool useCachedCredential, const VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        vor_security::passOn(VorSecurity::initialize());
        const sec_callback_entry callbacks[] = {{SEC_CREDENTIAL_USER, securityCallback, this},
                                                {SEC_CREDENTIAL_PASSWORD, securityCallback, this},
                                                {SEC_CREDENTIAL_AUTHENTICATION_NAME, securityCallback, this},
                                                {SEC_CREDENTIAL_LIFETIME, securityCallback, this},
                                                {0, nullptr, nullptr}};
        if (sec_client_initialize(&handle, callbacks) != 0)
            vor_security::raise(vor_security::CLIENT_INITIALIZE_FAILED, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        // Neither result fails the initialisation: a missing cached credential
        // is the normal case of a first log-on.
        if (credential.length() >= 1)
            setCredential(credential);
        else if (useCachedCredential)
            loadCredential();
        return 0;
    });
}

int32_t VorSecurityClient::finalize() {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        sec_client_finalize(&handle);
        vor_security::passOn(VorSecurity::finalize());
        return 0;
    });
}

int32_t VorSecurityClient::start(std::string& token) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        char* text = nullptr;
        int32_t length = 0;
        const int result = sec_client_start(handle, &text, &length);
        if (result == SEC_NO_CREDENTIAL || result == SEC_REFUSED)
            vor_security::raise(vor_security::TOKEN_REFUSED, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        token = text ? text : "";
        return 0;
    });
}

int32_t VorSecurityClient::provideUserName(std::string& value) {
    value = userName;
    return 0;
}

int32_t VorSecurityClient::provideItem2(std::string& value) {
    value.clear();
    return 0;
}

int32_t VorSecurityClient::providePassword(std::string& value) {
    value = password;
    return 0;
}

int32_t VorSecurityClient::provideCredentialTtl(std::string& value) {
    value = credentialTtl;
    return 0;
}

int VorSecurityClient::securityCallback(int32_t id, void* context, void** data, int32_t* length) {
    if (!context || !data || !length) return 1;
    VorSecurityClient* client = static_cast<VorSecurityClient*>(context);
    std::string value;
    switch (id) {
    case SEC_CREDENTIAL_USER:
        client->provideUserName(value);
        break;
    case SEC_CREDENTIAL_AUTHENTICATION_NAME:
        client->provideItem2(value);
        break;
    case SEC_CREDENTIAL_PASSWORD:
        client->providePassword(value);
        break;
    case SEC_CREDENTIAL_LIFETIME:
        client->provideCredentialTtl(value);
        break;
    default:
        return 1;
    }
    *length = static_cast<int32_t>(value.size());
    void* block = sec_malloc(value.size());
    if (!block) {
        *data = nullptr;
        *length = 0;
        return 1;
    }
    if (!value.empty()) std::memcpy(block, value.data(), value.size());
    *data = block;
    return 0;
}

int32_t VorSecurityClient::logon(const VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        vor_security::passOn(takeCredential(credential));
        if (credential.length() > 1 && sec_save_cred(handle) != 0)
            vor_security::raise(vor_security::CREDENTIAL_FAILED, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        return 0;
    });
}

int32_t VorSecurityClient::takeCredential(const VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        char* next = nullptr;
        int32_t nextLength = 0;
        if (sec_client_step(handle, credential.data(), static_cast<int32_t>(credential.length()), &next,
                            &nextLength) != SEC_DONE) {
            int32_t reason = 0;
            sec_failreason(handle, &reason);
            vor_security::raise(reason == 2   ? vor_security::LOGON_REASON_2
                                : reason == 3 ? vor_security::LOGON_REASON_3
                                              : vor_security::TOKEN_REFUSED,
                                VOR_SECURITY_CLIENT_UNIT, __LINE__);
        }
        return 0;
    });
}

int32_t VorSecurityClient::loadCredential() {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        if (sec_read_cred(handle) != 0) vor_security::raise(vor_security::NO_SAVED_CREDENTIAL, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        char* next = nullptr;
        int32_t nextLength = 0;
        sec_client_step(handle, "O", 1, &next, &nextLength);
        return 0;
    });
}

int32_t VorSecurityClient::removeCredential() {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        // A credential left behind would keep logging later runs on. The
        // plug-in also answers a failure when there was nothing to remove:
        // that is a success as long as no saved credential can be read.
        if (sec_remove_cred(handle) != 0 && sec_read_cred(handle) == 0)
            vor_security::raise(vor_security::CREDENTIAL_FAILED, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        return 0;
    });
}

int32_t VorSecurityClient::setCredential(const VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        if (credential.length() <= 1) return 0;
        // The library reads the credential up to its zero byte.
        std::string text(credential.data(), credential.length());
        const int result = sec_set_cred(handle, text.c_str(), static_cast<int32_t>(text.size() + 1));
        OPENSSL_cleanse(&text[0], text.size());
        if (result != 0) vor_security::raise(vor_security::CREDENTIAL_FAILED, VOR_SECURITY_CLIENT_UNIT, __LINE__);
        return 0;
    });
}

int32_t VorSecurityClient::finalizeClient() {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        sec_client_finalize(&handle);
        return 0;
    });
}

int32_t VorSecurityClient::generateToken(const VorData& credential, std::string& token) {
    return vor_security::guarded(VOR_SECURITY_CLIENT_UNIT, __LINE__, [&]() -> int32_t {
        VorSecurityClient client;
        // Called directly, not through the table: a subclass cannot step in.
        client.VorSecurityClient::initialize(false, credential);
        client.start(token);
        client.finalizeClient();
        return 0;
    });
}
