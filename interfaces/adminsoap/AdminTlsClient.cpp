/*
 * Loads the configured CA into a client's SOAP context, after turning down a setting that has an
 * error or names no CA file. Each failure leaves both a readable reason and the context's error
 * code.
 */
#include "interfaces/adminsoap/AdminTls.h"

#include "soapH.h"

#include <openssl/err.h>

#include <mutex>

namespace adminsoap {

int prepareAdminTlsClient(struct soap* soap, std::string& reason) {
    const AdminTlsSettings settings = adminTlsSettings();
    reason.clear();
    if (!settings.error.empty()) {
        reason = settings.error;
        return soap->error = SOAP_SSL_ERROR;
    }
    if (settings.caFile.empty()) {
        reason = std::string(ADMIN_TLS_SETTING) + " names no CAFILE to check the director's certificate with";
        return soap->error = SOAP_SSL_ERROR;
    }
    static std::once_flag initialised;
    // Threads arriving together wait here until the one initialisation has finished.
    std::call_once(initialised, [] { soap_ssl_init(); });
    // The default asks for the server's certificate and checks its host name.
    if (soap_ssl_client_context(soap, SOAP_SSL_DEFAULT, nullptr, nullptr, settings.caFile.c_str(), nullptr,
                                nullptr) != SOAP_OK) {
        char detail[256] = "";
        // Takes the oldest entry of OpenSSL's error queue, which says why the file was turned
        // down.
        ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
        reason = "the CA file " + settings.caFile + " cannot be used: " + detail;
        return soap->error;
    }
    return SOAP_OK;
}

}  // namespace adminsoap
