#ifndef COMMON_ADMINTLSSETTING_H
#define COMMON_ADMINTLSSETTING_H

#include <string>

// TLS on the director's administration port, from the one setting
// KELO_ADMIN_TLS: "CERTIFICATE=<file>,PRIVATE_KEY=<file>" where the director
// runs (the port then speaks only TLS), "CAFILE=<file>" where the tools and
// the console run (they then connect with https and check the director's
// certificate and that it names the host they asked for). One host may set
// all three. Unset or empty: plain HTTP. The checks cannot be turned off.
// Below the administration interface, so that the agent can tell which
// scheme the console serves.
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

}  // namespace adminsoap

#endif
