#ifndef BENCH_RAWTLS_H
#define BENCH_RAWTLS_H

// TLS sessions on plain blocking sockets (OpenSSL directly): the baseline of
// the SSL measures. Same settings as the SSL driver where they matter: TLS
// 1.2 at least (1.3 is negotiated), the client checks the server's
// certificate against the CA and the address 127.0.0.1.

#include "bench/calls/RawLoopback.h"

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace bench {

// Null (with the reason on standard error) when the files do not load.
SSL_CTX* tlsServerContext(const std::string& certFile, const std::string& keyFile);
SSL_CTX* tlsClientContext(const std::string& caFile);
void freeTlsContext(SSL_CTX* context);

// A TLS session over a connected socket, which the stream owns (closed in
// every case). Check ok() after the handshake.
class RawTlsStream : public RawStream {
public:
    RawTlsStream(SSL_CTX* context, int fd, bool server);
    ~RawTlsStream() override;
    bool ok() const { return ssl_ != nullptr; }
    ssize_t readSome(char* p, size_t n) override;
    bool writeAll(const char* p, size_t n) override;
    // One SSL_write of the whole batch.
    bool writeBatch(const char* batch, size_t size, int count) override;

private:
    SSL* ssl_;
    int fd_;
};

}  // namespace bench

#endif
