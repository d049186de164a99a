// callMox_: one request and reply with the load-information daemons over
// either transport, with the attempts, the reply codes and the ISV mode.
#include "ank/base/mox/mox_client.h"

#include "ank/base/mox/mox_internal.h"
#include "ank/base/mox/mox_master.h"
#include "ank/base/mox/moxclient.h"

#include "ank/base/util/baseutil.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <memory>

using namespace moximpl;

namespace {

const int kSendBufferSize = 128 * 1024;
const int kReceiveBufferSize = 256 * 1024;
const int kRetryPauseMs = 1000;
const int kReplyOk = 1;
const int kReplyIsvMode = 27;
const int kWrongMasterRequest = 2;
const int kIsvModeRequest = 18;

struct FreeDeleter {
    void operator()(char* data) const { std::free(data); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

Buffer allocate(int size, const char* name) {
    Buffer buffer(static_cast<char*>(std::malloc(static_cast<size_t>(size))));
    if (!buffer) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed, %m.", "callMox_", "malloc", name);
        qserrno = 23;
    }
    return buffer;
}

// Pauses before the next attempt, logging why.
void pauseBeforeRetry() {
    if (traceOrComm()) logMessage_(LOG_DEBUG, "Qrt daemon (MOX) not responding ... still trying");
    sleepMs_(kRetryPauseMs);
}

// The datagram exchange with its attempts; the reply's body is left in
// body/bodyLength (inside receive).
int exchangeUdp(int opCode, const char* send, int length, char* receive, QrtHeader* header, const char* host,
                int options, const char** body, int* bodyLength) {
    const bool fallback = !serverHosts().empty() && opCode != kWrongMasterRequest && !host;
    const int attempts = getRetryNum();
    int got = -1;
    for (int attempt = 1;; ++attempt) {
        QrtHeader answer = *header;
        got = callMoxUdp_(send, receive, length, &answer, host, options);
        if (got < 0 && fallback && (qserrno == 4 || qserrno == 101)) {
            answer = *header;
            got = callMoxServerHosts(send, receive, length, &answer);
        }
        if (got >= 0) {
            *header = answer;
            break;
        }
        if (attempt >= attempts || moxClient_.tcpInProgress) return -1;
        pauseBeforeRetry();
    }
    if (options & MOX_SEND_ONLY) return 0;
    if (!decodeHeader(receive, got, header) || header->length > static_cast<uint32_t>(got - getHdrSize_())) {
        qserrno = 1;
        return -1;
    }
    *body = receive + getHdrSize_();
    *bodyLength = static_cast<int>(header->length);
    return 0;
}

int exchangeTcp(const char* send, int length, QrtHeader* header, int options, ChanBuffer* reply) {
    const int attempts = getRetryNum();
    moxClient_.tcpInProgress = 1;
    int rc = -1;
    for (int attempt = 1;; ++attempt) {
        QrtHeader answer = *header;
        rc = callMoxTcp_(send, reply, length, &answer, options);
        if (rc == 0) {
            *header = answer;
            break;
        }
        if (attempt >= attempts) break;
        pauseBeforeRetry();
    }
    moxClient_.tcpInProgress = 0;
    return rc;
}

}  // namespace

extern "C" int callMox_(int opCode, void* request, xdrMsgProc_t requestCoder, void* reply, xdrMsgProc_t replyCoder,
                        const char* host, int options, struct QrtHeader* replyHeader) {
    Buffer send = allocate(kSendBufferSize, "sbuf");
    if (!send) return -1;
    Buffer receive = allocate(kReceiveBufferSize, "rbuf");
    if (!receive) return -1;
    setMasterDown_(0);
    if (!moxClient_.initialised && initMoxClient_() < 0) return -1;
    readTimeouts();

    for (bool isvAsked = false;;) {
        QrtHeader header{};
        initHeader_(&header);
        header.opCode = static_cast<int16_t>(opCode);
        header.refCode = static_cast<uint16_t>(nextRefCode_());
        header.flags |= moxIsvFlagFor_(opCode);
        const unsigned sentFlags = header.flags;
        XDR xdrs;
        xdrmem_create(&xdrs, send.get(), kSendBufferSize, XDR_ENCODE);
        if (!xdr_encodeMsg_(&xdrs, request, &header, requestCoder, 0, nullptr)) {
            qserrno = 1;
            return -1;
        }
        const int length = static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs));

        const char* body = nullptr;
        int bodyLength = 0;
        ChanBuffer streamReply{};
        Buffer streamBody;
        if (options & MOX_TCP) {
            if (exchangeTcp(send.get(), length, &header, options, &streamReply) < 0) return -1;
            streamBody.reset(streamReply.data);
            body = streamReply.data;
            bodyLength = streamReply.len;
        } else {
            if (exchangeUdp(opCode, send.get(), length, receive.get(), &header, host, options, &body, &bodyLength) < 0)
                return -1;
            if (options & MOX_SEND_ONLY) return 0;
        }

        const int code = header.opCode;
        if (code == kReplyOk) {
            if (reply && replyCoder) {
                XDR in;
                xdrmem_create(&in, const_cast<char*>(body ? body : ""), static_cast<uint32_t>(bodyLength),
                              XDR_DECODE);
                if (!replyCoder(&in, reply, &header)) {
                    qserrno = 1;
                    return -1;
                }
            }
            if (replyHeader) *replyHeader = header;
            return 0;
        }
        // A request that went out without the ISV flag learns the cluster's
        // mode once and goes again, now flagged.
        if (code == kReplyIsvMode && !isvAsked && !(sentFlags & MOX_ISV_FLAG) && opCode != kIsvModeRequest) {
            isvAsked = true;
            const char* mode = getIsvMode_();
            if (mode && *mode) continue;
        }
        setErrFromMoxReply_(code);
        return -1;
    }
}

extern "C" int setISVMode(const char* mode) {
    if (!mode || putEnvKeep_("QRT_ISV_MODE", mode) != 0) {
        logMessage_(LOG_ERR, "%s: %s() failed.", "setISVMode", "putenv");
        return 0;
    }
    logMessage_(LOG_DEBUG2, "%s: set ISV mode <%s>", "setISVMode", mode);
    return 1;
}
