// The load-information client's stream transport: the master's kept
// channel and one exchange with a named host.
#include "ank/base/mox/mox_client.h"

#include "ank/base/mox/mox_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/sock/sockerr.h"

#include <cerrno>
#include <cstdlib>

using namespace moximpl;

namespace {

bool refused(int error) { return error == QSOCK_CONNREFUSED || error == ECONNREFUSED; }
bool unreachable(int error) {
    return error == 10051 || error == 10065 || error == ENETUNREACH || error == EHOSTUNREACH;
}

// A stream channel connected to address within the connect time-out; -1
// with errno the connect's error.
int connectStream(const sockaddr* address) {
    const int chan = chanClientSockExt_(moxClient_.family, SOCK_STREAM, 0, 0);
    if (chan < 0) return -1;
    if (chanConnectExt_(chan, address, connectTimeoutMs()) < 0) {
        const int error = errno;
        chanClose_(chan);
        errno = error;
        return -1;
    }
    return chan;
}

// Connects the kept channel to the master when it is closed. A refused or
// unreachable master is looked up once more.
int moxTcpConnectMaster() {
    const char* me = "callMoxTcp_";
    for (bool lookedAgain = false;; lookedAgain = true) {
        if (moxClient_.tcpChan >= 0) return 0;
        sockaddr* address = reinterpret_cast<sockaddr*>(&moxClient_.tcpAddress);
        const int chan = connectStream(address);
        if (chan >= 0) {
            moxClient_.tcpChan = chan;
            return 0;
        }
        const int error = errno;
        logMessage_(LOG_DEBUG, "%s: failed in connecting to moxChans_[TCP]=<%d> <%s>", me, chan,
                    addressText(address).c_str());
        if (refused(error)) {
            qserrno = 5;
            if (!isMasterCandidate_()) setMasterDown_(1);
        }
        if ((refused(error) || unreachable(error)) && !lookedAgain) {
            if (!qs_getmastername()) return -1;
            continue;
        }
        moxClient_.tcpResolved = 0;
        const int portN = getMoxPortN_();
        if (portN >= 0) setPortN(&moxClient_.tcpAddress, portN);
        return -1;
    }
}

}  // namespace

extern "C" int callMoxTcp_(const char* message, ChanBuffer* reply, int length, struct QrtHeader* header,
                           int options) {
    const char* me = "callMoxTcp_";
    if (traceOrComm()) logMessage_(LOG_DEBUG2, "%s: Entering...req_size=%d", me, length);
    if (!moxClient_.tcpResolved && !qs_getmastername()) return -1;
    for (int redirects = 0;;) {
        if (moxTcpConnectMaster() < 0) return -1;
        ChanBuffer request{};
        request.data = const_cast<char*>(message);
        request.len = length;
        *reply = ChanBuffer{};
        if (chanRpc_(moxClient_.tcpChan, &request, reply, header, receiveTimeoutMs()) < 0) {
            closeChan(moxClient_.tcpChan);
            return -1;
        }
        if (header->opCode == 8) {
            std::free(reply->data);
            reply->data = nullptr;
            closeChan(moxClient_.tcpChan);
            qserrno = 4;
            return -1;
        }
        if (header->opCode == 2) {
            const bool moved = ++redirects == 1 && takeWrongMaster(reply->data, reply->len) == 0;
            std::free(reply->data);
            reply->data = nullptr;
            moxCloseMasterChans_();
            if (redirects > 1) qserrno = 5;
            if (!moved) return -1;
            continue;
        }
        if (!(options & MOX_KEEP_TCP)) closeChan(moxClient_.tcpChan);
        return 0;
    }
}

extern "C" int cmdCallMOX_(const char* host, const char* message, int length, char** reply,
                           struct QrtHeader* header) {
    const char* me = "cmdCallMOX_";
    if (logclass & LC_COMM) logMessage_(LOG_DEBUG, "%s: Entering this routine ... host=<%s>", me, host ? host : "");
    if (!moxClient_.initialised && initMoxClient_() < 0) return -1;
    readTimeouts();
    const int portN = getMoxPortN_();
    if (portN < 0) return -1;
    if (logclass & LC_COMM) logMessage_(LOG_DEBUG, "%s: mox_port = %d", me, ntohs(static_cast<uint16_t>(portN)));
    sockaddr_storage address{};
    if (!resolve(host, &address)) {
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG, "cmdCallMOX: ns_getAddrinfoByName_(%s) failed:%m", host ? host : "");
        qserrno = 46;
        return -1;
    }
    setPortN(&address, portN);
    if (logclass & LC_TRACE)
        logMessage_(LOG_DEBUG1, "serv_connect: Server host address is <%s>, port number is <%d>",
                    addressText(reinterpret_cast<sockaddr*>(&address)).c_str(), ntohs(static_cast<uint16_t>(portN)));
    int chan = connectStream(reinterpret_cast<sockaddr*>(&address));
    if (chan < 0) {
        if (refused(errno)) qserrno = 5;
        return -1;
    }
    ChanBuffer request{};
    request.data = const_cast<char*>(message);
    request.len = length;
    ChanBuffer answer{};
    const int rc = chanRpc_(chan, &request, &answer, header, receiveTimeoutMs());
    closeChan(chan);
    if (rc < 0) return -1;
    *reply = answer.data;
    return answer.len;
}
