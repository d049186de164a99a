// Server-side TLS on completion-port connections. The TLS library never
// sees a socket: each connection's TLS object is joined to two memory
// buffers, one the worker fills with the raw bytes it receives and one it
// empties into the writes it posts.
#include "ank/base/iocp/iocp_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/sock/tls_params.h"

#include <errno.h>
#include <openssl/bio.h>
#include <openssl/err.h>

#include <cstdlib>
#include <cstring>

namespace {

SSL* tlsOf(PER_SOCKET_CONTEXT* context) { return static_cast<SSL*>(context->channel->ssl); }

}  // namespace

extern "C" int _chanSSLServerSocket_(int port, const char* parameters) {
    SSL_CTX* context = parseTransportSecurityParams_(parameters, 1);
    if (!context) return -1;
    char* copy = strdup(parameters);
    if (!copy) {
        SSL_CTX_free(context);
        rud_errno = 2;
        return -1;
    }
    IocpChannel* channel = nullptr;
    const int number = _chanServerSocket2(port, 0, &channel);
    if (number < 0) {
        SSL_CTX_free(context);
        std::free(copy);
        return -1;
    }
    channel->ssl = context;
    channel->tsParams = copy;
    channel->sslMode = 1;
    return number;
}

SSL* sslNewConnection_(SSL_CTX* context) {
    if (!context) return nullptr;
    SSL* ssl = SSL_new(context);
    if (!ssl) return nullptr;
    BIO* incoming = BIO_new(BIO_s_mem());
    BIO* outgoing = BIO_new(BIO_s_mem());
    if (!incoming || !outgoing) {
        BIO_free(incoming);
        BIO_free(outgoing);
        SSL_free(ssl);
        return nullptr;
    }
    SSL_set_bio(ssl, incoming, outgoing);
    SSL_set_accept_state(ssl);
    return ssl;
}

extern "C" int addDataToSSL(SSL* ssl, const char* data, int length) {
    BIO* incoming = ssl ? SSL_get_rbio(ssl) : nullptr;
    if (!incoming) return -1;
    return BIO_write(incoming, data, length);
}

extern "C" int getDataFromSSL(SSL* ssl, char* buffer, int length) {
    BIO* outgoing = ssl ? SSL_get_wbio(ssl) : nullptr;
    if (!outgoing) return -1;
    return BIO_read(outgoing, buffer, length);
}

extern "C" int pendingSSLData(SSL* ssl) {
    BIO* outgoing = ssl ? SSL_get_wbio(ssl) : nullptr;
    if (!outgoing) return -1;
    return static_cast<int>(BIO_ctrl_pending(outgoing));
}

int SSLPostRead(PER_SOCKET_CONTEXT* context) {
    IoContext* io = context->readCtx;
    std::memset(&io->overlapped, 0, sizeof(io->overlapped));
    if (cpPostRecv_(context->socket, &io->overlapped, io->sslBuf.buf, io->sslBuf.len) != 0) {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG1, "WSARecv sock(%d) failed: %d", context->socket, errno);
        return -1;
    }
    IOCP_DEBUG(RUD_LC_COMM | RUD_LC_TRACE, LOG_DEBUG1, "SSLPostRead issued for sock(%d).", context->socket);
    return 1;
}

int inQueueSSLMsgIn(PER_SOCKET_CONTEXT* context, IoContext* io, uint32_t bytes) {
    if (context->closing) return 0;
    SSL* ssl = tlsOf(context);
    int& flags = context->channel->sslFlags;
    if (addDataToSSL(ssl, io->sslBuf.buf, static_cast<int>(bytes)) != static_cast<int>(bytes)) {
        rud_logMessage(LOG_ERR, "%s: addDataToSSL failed", "inQueueSSLMsgIn()");
        return 0;
    }
    if (flags & SSL_FLAG_HANDSHAKE) {
        const int rc = SSL_accept(ssl);
        if (rc == 1) {
            flags &= ~SSL_FLAG_HANDSHAKE;
        } else if (SSL_get_error(ssl, rc) != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            return 0;
        }
    }
    if (!(flags & SSL_FLAG_HANDSHAKE)) {
        if (flags & SSL_FLAG_WRITE_WAITS) {
            flags &= ~SSL_FLAG_WRITE_WAITS;
            if (!sslEncryptPending_(context)) return 0;
        }
        while (!(flags & SSL_FLAG_WRITE_WAITS)) {
            const int got = SSL_read(ssl, io->wsabuf.buf, static_cast<int>(io->wsabuf.len));
            if (got <= 0) {
                if (SSL_get_error(ssl, got) == SSL_ERROR_WANT_READ) break;
                ERR_clear_error();
                return 0;
            }
            io->nCompleteBytes += static_cast<uint32_t>(got);
            if (!inQueueMsgIn(context, io)) return 0;
        }
    }
    // Handshake records and anything encrypted above go out now unless a
    // write is already under way (its completion sends them).
    if (context->writeCtx->IOOperation == ClientIoIdle) return SSLPostWrite(context, context->writeCtx);
    return 1;
}

int SSLPostWrite(PER_SOCKET_CONTEXT* context, IoContext* io) {
    if (context->closing || io->IOOperation == ClientIoFailed) return 0;
    if (io->IOOperation == ClientIoWrite && io->nCompleteBytes < io->nTotalBytes) {
        IOCP_DEBUG(RUD_LC_COMM, LOG_DEBUG, "write less than ask.");
        return 0;
    }
    if (!(context->channel->sslFlags & SSL_FLAG_HANDSHAKE) && !sslEncryptPending_(context)) return 0;
    std::free(io->message);
    io->message = nullptr;
    SSL* ssl = tlsOf(context);
    const int pending = pendingSSLData(ssl);
    if (pending < 0) return 0;
    if (pending == 0) {
        io->IOOperation = ClientIoIdle;
        io->nTotalBytes = 0;
        io->nCompleteBytes = 0;
        return 1;
    }
    char* buffer = static_cast<char*>(memAlloc_(static_cast<size_t>(pending), "SSLPostWrite"));
    if (!buffer) return 0;
    if (getDataFromSSL(ssl, buffer, pending) != pending) {
        std::free(buffer);
        return 0;
    }
    io->message = buffer;
    io->nTotalBytes = static_cast<uint32_t>(pending);
    io->nCompleteBytes = 0;
    io->wsabuf.buf = buffer;
    io->wsabuf.len = io->nTotalBytes;
    io->IOOperation = ClientIoWrite;
    return PostWrite(context) < 0 ? 0 : 1;
}

int sslEncryptPending_(PER_SOCKET_CONTEXT* context) {
    QueueElem* element = static_cast<QueueElem*>(listPop_(context->output));
    if (!element) return 1;
    SSL* ssl = tlsOf(context);
    const int written = SSL_write(ssl, element->data, element->len);
    if (written > 0) {
        freeQueueElem_(element);
        return 1;
    }
    listPutBack_(context->output, element);
    if (SSL_get_error(ssl, written) == SSL_ERROR_WANT_READ) {
        context->channel->sslFlags |= SSL_FLAG_WRITE_WAITS;
        return 1;
    }
    ERR_clear_error();
    return 0;
}
