#include "messaging/ssldrv/SslTcpDriver.h"

#include "messaging/driver/DriverErrors.h"
#include "messaging/ssldrv/OpenSslErrors.h"
#include "messaging/aio/AsyncSocket.h"
#include "messaging/aio/TlsStream.h"
#include "messaging/tcpdrv/TcpLog.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace tranzoSslTcpDrv {

namespace {

// The texts of strerror, per thread: the result text and the OpenSSL queue.
thread_local char t_errorText[2048];
thread_local char t_queueText[2048];

}  // namespace

TcpDriver::TcpDriver(int32_t threads, tranzodrv::Logger* logger, const char* argument)
    : tranzoTcpDrv::TcpDriver(threads, logger, DeferredStart()) {
    if (!contexts_.create()) {
        ERR_clear_error();
        setStartError(ENOMEM);
        errno = ENOMEM;
        return;
    }
    setupCode_ = contexts_.configure(argument, setupError_);
    if (setupCode_ != 0) {
        TCPDRV_LOG("%s", setupError_.c_str());
        errno = -setupCode_;
        return;
    }
    startWorkers();
}

TcpDriver::~TcpDriver() {
    // The last completions may still open channels: the contexts outlive them.
    stopWorkers();
}

int TcpDriver::startStream(aio::AsyncSocket* socket, bool accepted, const std::string& peerHost) {
    SSL* ssl = contexts_.newSession(accepted, peerHost);
    if (!ssl) return errno > 0 ? errno : ENOMEM;
    aio::TlsStream* stream = new (std::nothrow) aio::TlsStream(ssl);
    if (!stream) {
        SSL_free(ssl);
        return ENOMEM;
    }
    return socket->startTls(stream);
}

const char* TcpDriver::strerror(int32_t code) {
    // Set once, before the driver is handed out: read-only from then on. A
    // driver that started has no set-up text, and its small positive codes
    // are time-outs (the end of accepting is 1).
    if (code >= 1 && code <= 8 && !setupError_.empty()) return setupError_.c_str();
    if (code > 8) {
        t_queueText[0] = '\0';
        if (takeQueuedOpenSslErrors(t_queueText, sizeof(t_queueText))) return t_queueText;
        return tranzodrv::resultText(code, t_errorText, sizeof(t_errorText));
    }
    tranzodrv::resultText(code, t_errorText, sizeof(t_errorText));
    if (code == 0 || code == -tranzodrv::ERR_ABORTED) return t_errorText;
    // A number the system has no text for may be an OpenSSL error number.
    if (std::strncmp(t_errorText, "unknown error", 13) == 0 &&
        ERR_peek_last_error() == static_cast<unsigned long>(-static_cast<int64_t>(code))) {
        std::snprintf(t_errorText, sizeof(t_errorText), "%s", latestOpenSslError().c_str());
        return t_errorText;
    }
    t_queueText[0] = '\n';
    t_queueText[1] = '\0';
    if (takeQueuedOpenSslErrors(t_queueText, sizeof(t_queueText))) {
        size_t used = std::strlen(t_errorText);
        std::snprintf(t_errorText + used, sizeof(t_errorText) - used, "%s", t_queueText);
    }
    return t_errorText;
}

}  // namespace tranzoSslTcpDrv
