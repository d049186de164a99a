// The load-information client's least form: datagrams to this host's
// daemon, a stream channel to the master, getRetryNum attempts a second apart.
#include "mox_client.h"

#include "moxclient.h"

#include "baseutil.h"
#include "channel.h"
#include "qrt_env.h"
#include "qrt_log.h"
#include "qs_cluster.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

struct moxClientState moxClient_ = {{}, {}, 0, {-1, -1}, -1, 0, 0, 0};

namespace {

const int kSendBufferSize = 128 * 1024;
const int kDgramMax = 65536;
const int kDgramReplyMs = 5000;  // the datagram time-out
const int kRetryPauseMs = 1000;
const int kConnectMs = 5000;
const int kStreamReplyMs = 20000;
const int kReplyOk = 1;
const int kReplyIsvMode = 27;
const int kIsvModeOpCode = 18;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point until) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
}

bool traceOrComm() { return (logclass & (LC_TRACE | LC_COMM)) != 0; }

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

void closeChan(int& chfd) {
    if (chfd >= 0) chanClose_(chfd);
    chfd = -1;
}

// A reply: its header and its body (pointing into body storage).
struct Reply {
    QrtHeader header{};
    unsigned sentFlags = 0;  // the request's header flags
    const char* body = nullptr;
    int length = 0;
    std::unique_ptr<char[]> dgram;
    char* streamData = nullptr;
    ~Reply() { std::free(streamData); }
};

bool decodeHeader(const char* data, int length, QrtHeader* header) {
    if (length < getHdrSize_()) return false;
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(data), static_cast<uint32_t>(length), XDR_DECODE);
    return xdr_msgHeader_(&xdrs, header) != 0;
}

// One datagram attempt: send, then wait until the attempt's end for the
// reply that carries the request's reference code.
bool dgramAttempt(const char* message, int length, int refCode, int port, Clock::time_point until, Reply& reply) {
    int& chan = moxClient_.localChan;
    if (chan >= 0 && moxClient_.localPort != port) closeChan(chan);
    if (chan < 0) {
        chan = chanClientSock(AF_INET, SOCK_DGRAM, 0);
        if (chan < 0) return false;
        const sockaddr_in daemon = loopback(port);
        if (chanConnect_(chan, &daemon, 0) < 0) {
            closeChan(chan);
            return false;
        }
        moxClient_.localPort = port;
    }
    if (chanSendDgram_(chan, message, length, nullptr) < 0) {
        closeChan(chan);
        return false;
    }
    reply.dgram.reset(new char[kDgramMax]);
    for (;;) {
        const int left = msLeft(until);
        if (left <= 0) return false;
        // The receive does not tell the datagram's size: nothing of an
        // earlier one may stand in for bytes a short datagram left out.
        std::memset(reply.dgram.get(), 0, kDgramMax);
        if (chanRcvDgram_(chan, reply.dgram.get(), kDgramMax, nullptr, left) < 0) {
            // A refused datagram leaves an error on the socket: start afresh.
            if (qserrno != 12) closeChan(chan);
            return false;
        }
        QrtHeader header{};
        if (!decodeHeader(reply.dgram.get(), kDgramMax, &header)) continue;
        // A late answer to an earlier request is not this one's.
        if (header.refCode != static_cast<uint16_t>(refCode)) continue;
        const int bodyMax = kDgramMax - getHdrSize_();
        if (header.length > static_cast<uint32_t>(bodyMax)) {
            qserrno = 84;
            return false;
        }
        reply.header = header;
        reply.body = reply.dgram.get() + getHdrSize_();
        reply.length = static_cast<int>(header.length);
        return true;
    }
}

bool streamAttempt(const char* message, int length, int port, Reply& reply) {
    const sockaddr_in master = moxClient_.masterKnown ? moxClient_.masterStream : loopback(port);
    int& chan = moxClient_.masterChans[1];
    closeChan(chan);
    chan = chanClientSock(AF_INET, SOCK_STREAM, 0);
    if (chan < 0) return false;
    if (chanConnect_(chan, &master, kConnectMs) < 0) {
        closeChan(chan);
        return false;
    }
    ChanBuffer request{};
    request.data = const_cast<char*>(message);
    request.len = length;
    ChanBuffer answer{};
    const int rc = chanRpc_(chan, &request, &answer, &reply.header, kStreamReplyMs);
    closeChan(chan);
    if (rc < 0) return false;
    reply.streamData = answer.data;
    reply.body = answer.data;
    reply.length = answer.len;
    return true;
}

int exchange(int opCode, void* request, xdrMsgProc_t requestCoder, int options, Reply& reply) {
    const int port = moxPort_();
    if (port < 0) return -1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSendBufferSize]);
    if (!buffer) {
        logMessage_(LOG_ERR, "%s: %s(%s) failed, %m.", "callMox_", "malloc", "sbuf");
        qserrno = 23;
        return -1;
    }
    QrtHeader header{};
    initHeader_(&header);
    header.opCode = static_cast<int16_t>(opCode);
    header.refCode = static_cast<uint16_t>(nextRefCode_());
    header.flags |= moxIsvFlagFor_(opCode);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.get(), kSendBufferSize, XDR_ENCODE);
    if (!xdr_encodeMsg_(&xdrs, request, &header, requestCoder, 0, nullptr)) {
        qserrno = 1;
        return -1;
    }
    const int length = static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs));
    reply.sentFlags = header.flags;
    const bool stream = (options & 0x4) != 0;
    const int attempts = getRetryNum();
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kDgramReplyMs);
        const bool answered = stream ? streamAttempt(buffer.get(), length, port, reply)
                                     : dgramAttempt(buffer.get(), length, header.refCode, port, until, reply);
        if (answered) return 0;
        if (attempt == attempts) break;
        if (traceOrComm()) logMessage_(LOG_DEBUG, "Qrt daemon (MOX) not responding ... still trying");
        sleepMs_(kRetryPauseMs);
    }
    qserrno = 5;
    return -1;
}

}  // namespace

extern "C" int moxPort_(void) {
    if (initenv_(nullptr, nullptr) < 0) return -1;
    const char* text = qrtParams[isAnkMode_() ? ANK_MOX_PORT_ : QRT_MOX_PORT_].paramValue;
    if (!text) text = qrtParams[QRT_MOX_PORT_].paramValue;
    char* end = nullptr;
    const long port = text ? std::strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || port <= 0 || port > 65535) {
        qserrno = 26;
        return -1;
    }
    return static_cast<int>(port);
}

extern "C" void moxCloseMasterChans_(void) {
    closeChan(moxClient_.masterChans[0]);
    closeChan(moxClient_.masterChans[1]);
}

extern "C" int moxIsClientSock_(int descriptor) {
    if (descriptor < 0) return 0;
    for (int chan : {moxClient_.localChan, moxClient_.masterChans[0], moxClient_.masterChans[1]})
        if (chan >= 0 && chanHandle_(chan) == descriptor) return 1;
    return 0;
}

extern "C" int callMox_(int opCode, void* request, xdrMsgProc_t requestCoder, void* reply, xdrMsgProc_t replyCoder,
                        const char* host, int options, struct QrtHeader* replyHeader) {
    (void)host;
    bool isvAsked = false;
    for (;;) {
        Reply answer;
        if (exchange(opCode, request, requestCoder, options, answer) < 0) return -1;
        const int code = answer.header.opCode;
        if (code == kReplyOk) {
            if (reply && replyCoder) {
                XDR xdrs;
                xdrmem_create(&xdrs, const_cast<char*>(answer.body), static_cast<uint32_t>(answer.length),
                              XDR_DECODE);
                if (!replyCoder(&xdrs, reply, &answer.header)) {
                    qserrno = 1;
                    return -1;
                }
            }
            if (replyHeader) *replyHeader = answer.header;
            return 0;
        }
        // A request that went out without the ISV flag learns the cluster's
        // mode once and goes again, now flagged.
        if (code == kReplyIsvMode && !isvAsked && !(answer.sentFlags & MOX_ISV_FLAG) && opCode != kIsvModeOpCode) {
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
