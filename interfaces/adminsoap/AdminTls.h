#ifndef INTERFACES_ADMINSOAP_ADMINTLS_H
#define INTERFACES_ADMINSOAP_ADMINTLS_H

#include <string>

struct soap;

// TLS on the director's administration port, from the one setting
// KELO_ADMIN_TLS: "CERTIFICATE=<file>,PRIVATE_KEY=<file>" where the director
// runs (the port then speaks only TLS), "CAFILE=<file>" where the tools and
// the console run (they then connect with https and check the director's
// certificate and that it names the host they asked for). One host may set
// all three. Unset or empty: plain HTTP. The checks cannot be turned off.
namespace adminsoap {

extern const char* const ADMIN_TLS_SETTING;  // "KELO_ADMIN_TLS"

struct AdminTlsSettings {
    bool enabled = false;
    std::string certificate;
    std::string privateKey;
    std::string caFile;
    std::string error;  // a text that is not the setting's form; enabled is then false
};

// Whether a host with these settings serves TLS (its certificate and key are set).
inline bool servesTls(const AdminTlsSettings& settings) {
    return settings.enabled && !settings.certificate.empty() && !settings.privateKey.empty();
}

// The setting's text parsed (null or empty: not enabled).
AdminTlsSettings parseAdminTls(const char* text);
// From the environment.
AdminTlsSettings adminTlsSettings();

// "https://" or "http://" before host:port, as the setting says.
std::string adminEndpoint(const std::string& hostAndPort);

// Readies a client context for an https endpoint (in adminsoapclient): the CA of the setting,
// the server's certificate and host name checked. SOAP_OK, or the context's
// error with soap->errnum; "" or the reason in reason.
int prepareAdminTlsClient(struct soap* soap, std::string& reason);

}  // namespace adminsoap

#endif
