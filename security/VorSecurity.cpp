#include "security/VorSecurity.h"

#include "platform/guard/GuardChecks.h"
#include "base/LibrarySuffix.h"
#include "security/SecurityErrors.h"
#include "security/SecurityGuard.h"
#include "platform/guard/guard.h"
#include "solo/librud/rud.h"

#include <openssl/crypto.h>

#include <string>

namespace {

const char VOR_SECURITY_UNIT[] = "VorSecurity";

// An orchestration parameter; a null answer is the empty text.
std::string parameter(const char* name) {
    char* value = rud_getconfparam(name, 0);
    std::string text = value ? value : "";
    rud_free_string(&value);
    return text;
}

// Whether the library offers the operation (0 from the probe), then the
// operation; a failure of either raises its code.
template <class Operation>
int32_t offeredOperation(int (*offered)(uint32_t), uint32_t handle, int32_t failure, long line,
                         Operation&& operation) {
    return vor_security::guarded(VOR_SECURITY_UNIT, line, [&]() -> int32_t {
        if (offered(handle) != 0) vor_security::raise(vor_security::NOT_OFFERED, VOR_SECURITY_UNIT, line);
        if (operation() != 0) vor_security::raise(failure, VOR_SECURITY_UNIT, line);
        return 0;
    });
}

}  // namespace

int32_t VorSecurity::initialize() {
    return vor_security::guarded(VOR_SECURITY_UNIT, __LINE__, [&]() -> int32_t {
        std::string plugin = parameter("ANK_SEC_PLUGIN");
        // Unset, the stack's users folder (GuardChecks.h).
        const std::string configuration = guard::securityConfiguration(parameter("ANK_SEC_CONF"));
        if (plugin.empty()) vor_security::raise(vor_security::NO_PLUGIN_CONFIGURED, VOR_SECURITY_UNIT, __LINE__);
        vor::appendLibrarySuffix(plugin);
        if (sec_initialize(plugin.c_str(), configuration.c_str()) != 0) {
            // The error is logged by its catchers and the configuration may
            // hold a secret: the second argument only says whether there was one.
            const char* shown = configuration.empty() ? "(no params provided)" : "(params provided)";
            vor_security::raise(vor_security::LIBRARY_INITIALIZE_FAILED, VOR_SECURITY_UNIT, __LINE__,
                                vor::ArgList{ACE_CString(plugin.c_str()), ACE_CString(shown)});
        }
        return 0;
    });
}

int32_t VorSecurity::finalize() {
    return vor_security::guarded(VOR_SECURITY_UNIT, __LINE__, [&]() -> int32_t {
        sec_finalize();
        return 0;
    });
}

int32_t VorSecurity::encrypt(const void* data, int32_t length, void** cipher, int32_t* cipherLength) {
    return offeredOperation(sec_crypt_isimpl, handle, vor_security::ENCRYPT_FAILED, __LINE__,
                            [&] { return sec_encrypt(handle, data, length, cipher, cipherLength); });
}

int32_t VorSecurity::decrypt(const void* cipher, int32_t length, void** data, int32_t* dataLength) {
    return offeredOperation(sec_crypt_isimpl, handle, vor_security::DECRYPT_FAILED, __LINE__,
                            [&] { return sec_decrypt(handle, cipher, length, data, dataLength); });
}

int32_t VorSecurity::sign(const void* data, int32_t length, void** signature, int32_t* signatureLength) {
    return offeredOperation(sec_sign_isimpl, handle, vor_security::SIGN_FAILED, __LINE__,
                            [&] { return sec_sign(handle, data, length, signature, signatureLength); });
}

int32_t VorSecurity::setCredential(const VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_UNIT, __LINE__, [&]() -> int32_t {
        // The library reads the credential up to its zero byte.
        std::string text(credential.data(), credential.length());
        const int result = sec_set_cred(handle, text.c_str(), static_cast<int32_t>(text.size() + 1));
        OPENSSL_cleanse(&text[0], text.size());
        if (result != 0) vor_security::raise(vor_security::CREDENTIAL_FAILED, VOR_SECURITY_UNIT, __LINE__);
        return 0;
    });
}

int32_t VorSecurity::getCredential(VorData& credential) {
    return vor_security::guarded(VOR_SECURITY_UNIT, __LINE__, [&]() -> int32_t {
        void* data = nullptr;
        int32_t length = 0;
        if (sec_get_cred(handle, &data, &length) != 0) vor_security::raise(vor_security::CREDENTIAL_FAILED, VOR_SECURITY_UNIT, __LINE__);
        // Taken as text: the length the library gives is not used.
        const char* text = static_cast<const char*>(data);
        credential = text ? VorData(text, static_cast<uint32_t>(std::char_traits<char>::length(text))) : VorData();
        sec_free(data);
        return 0;
    });
}
