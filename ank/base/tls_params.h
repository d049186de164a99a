#ifndef ANK_BASE_TLS_PARAMS_H
#define ANK_BASE_TLS_PARAMS_H

// Transport-security parameters of the orchestration client: a text
// "SSL[KEY=value,...]" ("SSL" in any case) with the keys CERTIFICATE,
// PRIVATE_KEY, CAFILE, CAPATH, FILETYPE ("PEM", the default, or "ASN1"),
// CIPHER (default: only suites with certificate authentication) and
// SERVER_AUTH: "NONE" or empty (no check), "HOST" (the certificate's common
// name is one of the server host's names) or "{name}" (exactly that name).
// A server context loads its certificate and key and does not ask the
// client for one; SERVER_AUTH is not read for it.

#include <openssl/ssl.h>

#ifdef __cplusplus
extern "C" {
#endif

// A client (serverSide 0) or server TLS context (TLS 1.2 at least)
// configured from the text; null with rud_errno 85 (malformed text, a file
// that cannot be loaded, a key that does not match the certificate), 86
// (the default cipher list) or 2.
SSL_CTX* parseTransportSecurityParams_(const char* parameters, int serverSide);

// 0 when the server of the connection passes the SERVER_AUTH check of the
// parameters (hostNames: the server host's names separated by blanks;
// selector: the expected service name, not used by these forms), else -1.
int checkServerAuth_(SSL* connection, const char* parameters, const char* selector, const char* hostNames);

#ifdef __cplusplus
}
#endif

#endif
