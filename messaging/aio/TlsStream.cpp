/*
 * Drives one OpenSSL session in single steps over a non-blocking descriptor, which attach must
 * bind before the first step. read and write each make one SSL call under lock_ and hand a result
 * that moved nothing to finish, which turns it into a readiness to wait for or an error. A fatal
 * error sets failed_, and from then on read, write and shutdown leave the session alone. For
 * protocol failures recordFailure also keeps the text that failure and handshakeFailure return.
 */
#include "messaging/aio/TlsStream.h"

#include "messaging/aio/CompletionEngine.h"
#include "messaging/aio/SigpipeBlocked.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace aio {

namespace {

// Small pieces are gathered up to one full record.
const size_t STAGE_SIZE = 16384;
// The largest length handed to one SSL call (it takes an int; with partial
// writes it moves one record per call anyway).
const size_t MAX_CALL = 1u << 30;

}  // namespace

TlsStream::TlsStream(SSL* ssl) : ssl_(ssl) {}

TlsStream::~TlsStream() { SSL_free(ssl_); }

int TlsStream::attach(int fd) {
    std::lock_guard<std::mutex> guard(lock_);
    ERR_clear_error();
    if (SSL_set_fd(ssl_, fd) != 1) {
        ERR_clear_error();
        return ENOMEM;
    }
    return 0;
}

TlsStep TlsStream::read(char* buffer, size_t length) {
    std::lock_guard<std::mutex> guard(lock_);
    // The step that fails reports the precise cause; every later one gets only ECONNABORTED.
    if (failed_) return TlsStep{0, TlsWait::NONE, ECONNABORTED};
    // SSL_get_error also looks at this thread's error queue, so an entry left there by earlier
    // work would be taken for a failure of this call.
    ERR_clear_error();
    // A read can write too: the handshake and the answers to the peer's records.
    const SigpipeBlocked noSigpipe;
    int n = SSL_read(ssl_, buffer, static_cast<int>(length < MAX_CALL ? length : MAX_CALL));
    if (n > 0) return TlsStep{static_cast<size_t>(n), TlsWait::NONE, 0};
    return finish(n);
}

TlsStep TlsStream::write(const iovec* iov, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (failed_) return TlsStep{0, TlsWait::NONE, ECONNABORTED};
    const char* data;
    size_t length;
    // Bytes still staged from an earlier write go first, without a look at the iovec array, so the
    // caller must have advanced it by exactly the bytes reported.
    bool staged = stagePos_ < stageLength_;
    if (!staged && count > 1 && iov[0].iov_len < STAGE_SIZE) {
        if (!stage_) stage_.reset(new (std::nothrow) char[STAGE_SIZE]);
        if (stage_) {
            stageLength_ = stagePos_ = 0;
            for (int i = 0; i < count && stageLength_ < STAGE_SIZE; ++i) {
                size_t take = iov[i].iov_len;
                // With pieces of 100 and 20000 bytes, the first is copied whole and the second
                // gives 16284, which fills the stage to 16384; its rest waits for a later call.
                if (take > STAGE_SIZE - stageLength_) take = STAGE_SIZE - stageLength_;
                std::memcpy(stage_.get() + stageLength_, iov[i].iov_base, take);
                stageLength_ += take;
            }
            staged = stageLength_ > 0;
        }
    }
    if (staged) {
        data = stage_.get() + stagePos_;
        length = stageLength_ - stagePos_;
    } else {
        data = static_cast<const char*>(iov[0].iov_base);
        length = iov[0].iov_len < MAX_CALL ? iov[0].iov_len : MAX_CALL;
    }
    ERR_clear_error();
    const SigpipeBlocked noSigpipe;
    int n = SSL_write(ssl_, data, static_cast<int>(length));
    if (n > 0) {
        if (staged) {
            // After 10000 of 16384 staged bytes were taken, the next write offers the remaining
            // 6384 from the same buffer.
            stagePos_ += static_cast<size_t>(n);
            if (stagePos_ >= stageLength_) stagePos_ = stageLength_ = 0;
        }
        return TlsStep{static_cast<size_t>(n), TlsWait::NONE, 0};
    }
    return finish(n);
}

// Under lock_, right after an SSL call that moved nothing.
TlsStep TlsStream::finish(int result) {
    // Read first, because the library calls below may change errno.
    int sysErr = errno;
    TlsStep step;
    switch (SSL_get_error(ssl_, result)) {
    // The wait follows the session's need, not the caller's operation: a write can end up waiting
    // for READABLE.
    case SSL_ERROR_WANT_READ:
        step.wait = TlsWait::READABLE;
        return step;
    case SSL_ERROR_WANT_WRITE:
        step.wait = TlsWait::WRITABLE;
        return step;
    case SSL_ERROR_ZERO_RETURN:
        // failed_ stays false, so a later write is still tried.
        step.err = END_OF_STREAM;  // the peer's close notice
        return step;
    case SSL_ERROR_SYSCALL:
        failed_ = true;
        if (ERR_peek_error() == 0) {
            // The socket failed, not the protocol: nothing is recorded, and failure() stays empty.
            step.err = sysErr == 0 ? END_OF_STREAM : sysErr;
            return step;
        }
        break;
    case SSL_ERROR_SSL:
        failed_ = true;
        // A peer that closed the connection without its close notice.
        if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            step.err = END_OF_STREAM;
            return step;
        }
        break;
    default:
        failed_ = true;
        break;
    }
    recordFailure();
    step.err = ECONNABORTED;
    return step;
}

// Keeps the thread's error queue as it is: strerror on this thread may still
// show it.
void TlsStream::recordFailure() {
    failedInHandshake_ = !SSL_is_init_finished(ssl_);
    char text[256];
    unsigned long code = ERR_peek_error();
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof(text));
        failure_ = text;
    } else {
        failure_ = "TLS session failed";
    }
    long verify = SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK) {
        failure_ += " (";
        failure_ += X509_verify_cert_error_string(verify);
        failure_ += ")";
    }
}

void TlsStream::shutdown() {
    std::lock_guard<std::mutex> guard(lock_);
    // OpenSSL does not allow SSL_shutdown after a fatal error.
    if (failed_ || shutDown_ || !SSL_is_init_finished(ssl_)) return;
    shutDown_ = true;
    ERR_clear_error();
    const SigpipeBlocked noSigpipe;
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

std::string TlsStream::failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
}

std::string TlsStream::handshakeFailure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failedInHandshake_ ? failure_ : std::string();
}

}  // namespace aio
