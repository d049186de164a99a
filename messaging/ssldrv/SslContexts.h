#ifndef MESSAGING_SSLDRV_SSLCONTEXTS_H
#define MESSAGING_SSLDRV_SSLCONTEXTS_H

#include <cstdint>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace tranzoSslTcpDrv {

// The set-up codes of the SSL driver, with their causes.
enum SetupCode : int32_t {
    SETUP_CERTIFICATE = 1,  // CERTIFICATE malformed or not loadable
    SETUP_PRIVATE_KEY = 2,  // PRIVATE_KEY malformed or not loadable
    SETUP_TRUSTED_CA = 3,   // CAFILE, SERVER_AUTH or CLIENT_AUTH malformed, trusted
                            // CAs not loadable, or server or client authentication
                            // without a CA file
    SETUP_RANDOM = 4,       // the random generator cannot be seeded
    SETUP_ARGUMENT = 5,     // argument malformed, or the cipher list refused
    SETUP_DH_GENERATE = 6,  // Diffie-Hellman parameters cannot be made
    SETUP_DH_INSTALL = 7,   // ... or installed (6 and 7 no longer arise: the
                            // contexts choose their DH/ECDHE parameters themselves)
};

// The driver's two OpenSSL contexts: the server context serves accepted
// connections, the client context the connections a connector makes.
//
// The driver argument is "SSL[key=value,...]" with the keys CIPHER,
// FILETYPE, CERTIFICATE, PRIVATE_KEY, CAFILE, CAPATH, SERVER_AUTH and
// CLIENT_AUTH (null: every key absent); a key named twice counts once, first
// as written. Both contexts speak TLS 1.2 or later. SERVER_AUTH is
// "NONE", "HOST" (the server's certificate must name the host the client
// connected to) or a host list "{default}name{list}..." whose list for this
// host names the server names the client accepts (separated by blanks or
// ";"); with HOST or a list the client verifies the server's certificate
// against CAFILE/CAPATH. CLIENT_AUTH is "NONE" (the default: the server asks
// for no client certificate) or "REQUIRE": the server refuses a client
// without a certificate that CAFILE/CAPATH verify.
class SslContexts {
public:
    SslContexts() = default;
    ~SslContexts();
    SslContexts(const SslContexts&) = delete;
    SslContexts& operator=(const SslContexts&) = delete;

    // Makes both contexts; false when OpenSSL could not.
    bool create();
    // Configures both from the driver argument: 0, or a set-up code with its
    // text in errorText. Files are only read.
    int32_t configure(const char* argument, std::string& errorText);

    // A new session: the server role for an accepted connection, else the
    // client role with the peer checks. Null (errno set) when it cannot be
    // made, or when host authentication has no host to check.
    SSL* newSession(bool accepted, const std::string& peerHost) const;

private:
    enum AuthMode { AUTH_NONE, AUTH_HOST, AUTH_LIST };

    SSL_CTX* server_ = nullptr;
    SSL_CTX* client_ = nullptr;
    AuthMode auth_ = AUTH_NONE;
    std::vector<std::string> peerNames_;  // AUTH_LIST
};

}  // namespace tranzoSslTcpDrv

#endif
