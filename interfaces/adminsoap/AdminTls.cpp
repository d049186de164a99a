#include "interfaces/adminsoap/AdminTls.h"

namespace adminsoap {

std::string adminEndpoint(const std::string& hostAndPort) {
    // A setting that does not parse still asks for TLS: the client then
    // reports its fault instead of sending a token in the clear.
    const AdminTlsSettings settings = adminTlsSettings();
    return (settings.enabled || !settings.error.empty() ? "https://" : "http://") + hostAndPort;
}

}  // namespace adminsoap
