#ifndef MESSAGING_AIO_TLSSTREAM_H
#define MESSAGING_AIO_TLSSTREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/uio.h>

typedef struct ssl_st SSL;

// One TLS session over a non-blocking descriptor: SSL_read and SSL_write
// directly on the socket, one call at a time (an SSL object serves one
// thread at a time, and a read may have to write and a write to read while
// the handshake runs). Each step says what the session waits for when it
// cannot go on, so that the socket's readiness events drive it.
namespace aio {

enum class TlsWait : uint8_t { NONE, READABLE, WRITABLE };

// The outcome of one step: bytes moved (> 0), or what the session waits
// for, or the end: err END_OF_STREAM (the peer closed, with or without its
// close notice), ECONNABORTED (the TLS protocol failed: handshake, peer
// verification, a corrupt record) or the socket's errno.
struct TlsStep {
    size_t bytes = 0;
    TlsWait wait = TlsWait::NONE;
    int err = 0;
};

class TlsStream {
public:
    // Takes the session, already set to its role and its peer checks.
    explicit TlsStream(SSL* ssl);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Binds the session to the descriptor. 0 or an errno value.
    int attach(int fd);
    // Up to length bytes of plain text.
    TlsStep read(char* buffer, size_t length);
    // Takes bytes from the front of the iovec array (which it never changes:
    // the caller advances it by the bytes reported). Small pieces are
    // gathered into one record.
    TlsStep write(const iovec* iov, int count);
    // Sends the close notice once, without waiting, unless the session failed
    // or never finished its handshake.
    void shutdown();

    // The OpenSSL text of the failure that ended the session ("" when none).
    std::string failure() const;
    // The same, only for a failure before the handshake finished: the peer
    // refused this side, or this side the peer ("" otherwise).
    std::string handshakeFailure() const;

private:
    TlsStep finish(int result);
    void recordFailure();

    mutable std::mutex lock_;
    SSL* ssl_;
    bool failed_ = false;
    bool failedInHandshake_ = false;
    bool shutDown_ = false;
    std::string failure_;
    // Gathered small pieces: the bytes at the front of the caller's iovec
    // array, kept until the session took them (a write that must be retried
    // is retried with the same bytes).
    std::unique_ptr<char[]> stage_;
    size_t stageLength_ = 0;
    size_t stagePos_ = 0;
};

}  // namespace aio

#endif
