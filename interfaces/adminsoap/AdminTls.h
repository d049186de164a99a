#ifndef INTERFACES_ADMINSOAP_ADMINTLS_H
#define INTERFACES_ADMINSOAP_ADMINTLS_H

#include "common/net/AdminTlsSetting.h"

#include <string>

struct soap;

// The administration port's TLS for its clients, over the setting of
// common/net/AdminTlsSetting.h.
namespace adminsoap {

// "https://" or "http://" before host:port, as the setting says.
std::string adminEndpoint(const std::string& hostAndPort);

// Readies a client context for an https endpoint (in adminsoapclient): the CA of the setting,
// the server's certificate and host name checked. SOAP_OK, or the context's
// error with soap->errnum; "" or the reason in reason.
int prepareAdminTlsClient(struct soap* soap, std::string& reason);

}  // namespace adminsoap

#endif
