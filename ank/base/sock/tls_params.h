#ifndef ANK_BASE_TLS_PARAMS_H
#define ANK_BASE_TLS_PARAMS_H

// Transport-security parameters of the orchestration client: a text
// "SSL[KEY=value,...]" ("SSL" in any case) with the keys CERTIFICATE,
// PRIVATE_KEY, CAFILE, CAPATH, FILETYPE ("PEM", the default, or "ASN1", which
// loads DER files), CIPHER (default "HIGH:!aNULL:!eNULL": only suites with
// certificate authentication) and SERVER_AUTH: "NONE" or empty (no check),
// "HOST" (the certificate's common name is one of the server host's names),
// "{name}" (exactly that name) or "sel1{name1}sel2{name2}..." (the name of
// the caller's selector). A server context loads its certificate and key and
// does not ask the client for one; SERVER_AUTH is not read for it.

#include <openssl/ssl.h>

#ifdef __cplusplus
extern "C" {
#endif

// The value of key (one of the seven) in value (size bytes; "" when the key
// is absent). format names the prefix ("SSL"). 0, or -1 when the text does
// not begin with the prefix (any case) and "[", names another key, or the
// value does not fit.
int getTsParam_(const char* parameters, const char* format, const char* key, char* value, int size);

// A parsed SERVER_AUTH value: mode 0 NONE, 1 HOST, 2 the name.
struct serverAuth {
    int mode;
    char name[1024];
};
// 0, or -1 for another shape, a selector without a group or a name longer
// than 1023 characters.
int parseServerAuth_(const char* value, const char* selector, struct serverAuth* result);

// OpenSSL 3 locks for itself: these keep their names and do nothing.
int sslLocksInit_(void);
void sslLocksFree_(void);
void sslLockCallback_(int mode, int lockNumber);

// A client (serverSide 0) or server TLS context (TLS 1.2 at least)
// configured from the text; null with rud_errno 85 (malformed text, a file
// that cannot be loaded, a key that does not match the certificate), 86
// (the default cipher list) or 2.
SSL_CTX* parseTransportSecurityParams_(const char* parameters, int serverSide);

// 0 when the server of the connection passes the SERVER_AUTH check of the
// parameters (hostNames: the server host's names separated by blanks;
// selector: picks the name of a selector-keyed list), else -1.
int checkServerAuth_(SSL* connection, const char* parameters, const char* selector, const char* hostNames);

#ifdef __cplusplus
}
#endif

#endif
