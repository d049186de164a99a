/*
 * Builds OpenSSL contexts for the two ends of a connection and runs blocking TLS sessions over
 * already connected sockets. A context is made first and passed to the stream's constructor, which
 * completes the handshake before it returns. Reads and writes then go through that session, and
 * they fail at once if the handshake did.
 */
#include "bench/calls/RawTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

namespace {

SSL_CTX* newContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_method());
    if (context == nullptr) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);
    return context;
}

// Frees the context and returns null, so a caller can report and give up in one return statement.
SSL_CTX* failed(SSL_CTX* context, const char* what, const std::string& file) {
    std::fprintf(stderr, "bench: %s %s: ", what, file.c_str());
    ERR_print_errors_fp(stderr);
    SSL_CTX_free(context);
    return nullptr;
}

}  // namespace

SSL_CTX* tlsServerContext(const std::string& certFile, const std::string& keyFile) {
    SSL_CTX* context = newContext();
    if (context == nullptr) return nullptr;
    if (SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1)
        return failed(context, "certificate", certFile);
    // Loaded after the certificate, so OpenSSL also rejects a key that does not match it.
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return failed(context, "private key", keyFile);
    return context;
}

SSL_CTX* tlsClientContext(const std::string& caFile) {
    SSL_CTX* context = newContext();
    if (context == nullptr) return nullptr;
    if (SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1) return failed(context, "CA", caFile);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // Without this, a certificate the CA issued for another address would pass too.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(context), "127.0.0.1");
    return context;
}

void freeTlsContext(SSL_CTX* context) { SSL_CTX_free(context); }

RawTlsStream::RawTlsStream(SSL_CTX* context, int fd, bool server) : ssl_(nullptr), fd_(fd) {
    if (context == nullptr || fd < 0) return;
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr) return;
    SSL_set_fd(ssl, fd);
    if ((server ? SSL_accept(ssl) : SSL_connect(ssl)) != 1) {
        ERR_print_errors_fp(stderr);
        SSL_free(ssl);
        return;
    }
    ssl_ = ssl;
}

RawTlsStream::~RawTlsStream() {
    if (ssl_) {
        // Sends the close notice, which the peer's readSome reports as 0, a clean end; a
        // connection cut without it gives -1.
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
    if (fd_ >= 0) ::close(fd_);
}

ssize_t RawTlsStream::readSome(char* p, size_t n) {
    if (!ssl_) return -1;
    size_t got = 0;
    if (SSL_read_ex(ssl_, p, n, &got) == 1) return static_cast<ssize_t>(got);
    return SSL_get_error(ssl_, 0) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

bool RawTlsStream::writeAll(const char* p, size_t n) {
    size_t written = 0;
    return ssl_ && SSL_write_ex(ssl_, p, n, &written) == 1 && written == n;
}

// 16 messages of 1024 bytes become one write of 16384 bytes, which fits a single TLS record.
bool RawTlsStream::writeBatch(const char* batch, size_t size, int count) {
    return writeAll(batch, size * static_cast<size_t>(count));
}

}  // namespace bench
