// The load-information client's datagram transport: the destination, the
// master search, wrong-master replies and the QRT_SERVER_HOSTS fallback.
#include "ank/base/mox/mox_client.h"

#include "ank/base/mox/mox_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/hosts/hostcache.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/sockerr.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace moximpl;

namespace {

const char* const kUdp = "callMoxUdp_";
const int kSearchStepMs = 20;
// Daemons that keep naming each other would otherwise be followed for ever.
const int kMaxRedirects = 16;

moxSlot& slotOf(int slot) { return moxClient_.slots[slot]; }

int moxPortN() { return crv_sockaddrGetPort(reinterpret_cast<sockaddr*>(&slotOf(MOX_PRIMARY).address)); }

// Host names match up to the shorter one, each ending there or at ".".
bool sameHostName(const std::string& a, const char* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return (i == a.size() || a[i] == '.') && (!b[i] || b[i] == '.');
}

bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    const sockaddr* x = reinterpret_cast<const sockaddr*>(&a);
    const sockaddr* y = reinterpret_cast<const sockaddr*>(&b);
    return sameHost(x, y) && crv_sockaddrGetPort(x) == crv_sockaddrGetPort(y);
}

// A connected slot takes a new address; its channel follows it.
void point(int slot, const sockaddr_storage& address) {
    moxSlot& s = slotOf(slot);
    if (s.chan >= 0 && !sameEndpoint(s.address, address)) closeChan(s.chan);
    s.address = address;
    s.resolved = 1;
}

// Sends on the slot's channel, opened when closed: PRIMARY and MASTER are
// connected to their address, so only it can answer them; UNBOUND sends to
// `to`. A refused send reopens the channel once.
int sendOn(int slot, const sockaddr_storage& to, const char* message, int length) {
    moxSlot& s = slotOf(slot);
    const bool connected = slot != MOX_UNBOUND;
    for (int round = 0; round < 2; ++round) {
        if (s.chan < 0) {
            s.chan = openMoxUdpSocket_(connected ? reinterpret_cast<sockaddr*>(&s.address) : nullptr);
            if (s.chan < 0) return -1;
            if (slot == MOX_MASTER && (logclass & LC_COMM))
                logMessage_(LOG_DEBUG1, "%s: moxchans_[MASTER] created", kUdp);
        }
        if (chanSendDgramExt_(s.chan, message, length, connected ? nullptr : reinterpret_cast<const sockaddr*>(&to)) ==
            0)
            return 0;
        if (errno != QSOCK_CONNREFUSED) return -1;
        closeChan(s.chan);
    }
    return -1;
}

// Sends on the unbound slot to the daemon of a named host; address gets
// where it went, so only that sender's answer is taken.
bool sendToNamedHost(const char* me, const std::string& name, const char* message, int length,
                     sockaddr_storage* address) {
    bool sent = resolve(name.c_str(), address);
    if (sent) {
        setPortN(address, moxPortN());
        sent = sendOn(MOX_UNBOUND, *address, message, length) == 0;
    }
    if (!sent) logMessage_(LOG_DEBUG, "%s: callMoxUdp_(%s) failed, %M", me, name.c_str());
    return sent;
}

bool wasAsked(const sockaddr_storage& from, const std::vector<sockaddr_storage>& asked) {
    for (const sockaddr_storage& address : asked)
        if (sameEndpoint(from, address)) return true;
    return false;
}

void logDropped(const char* me, const sockaddr_storage& from) {
    if (logclass & LC_COMM)
        logMessage_(LOG_DEBUG, "%s: dropped a datagram from <%s>, a host not asked",
                    me, addressText(reinterpret_cast<const sockaddr*>(&from)).c_str());
}

// Sends the request to the candidates one after another while no answer
// waits, starting at this host (or at the first name with the host-order
// flag). The senders to accept are added to asked.
int search(const std::vector<std::string>& list, const char* message, int length, int opCode,
           std::vector<sockaddr_storage>& asked) {
    size_t start = 0;
    if (!moxClient_.hostOrder) {
        const char* self = qs_getmyhostname2();
        for (size_t i = 0; i < list.size(); ++i)
            if (sameHostName(list[i], self)) {
                start = i;
                break;
            }
    }
    for (size_t k = 0; k < list.size(); ++k) {
        const std::string& name = list[(start + k) % list.size()];
        if (!asked.empty()) {
            if (datagramWaiting(slotOf(MOX_UNBOUND).chan, kSearchStepMs)) break;
            if (logclass & LC_COMM)
                logMessage_(LOG_DEBUG1, "%s: Multicasting, calling mox on host <%s>, reqCode <%d>", kUdp,
                            name.c_str(), opCode);
        }
        sockaddr_storage address{};
        if (!sendToNamedHost(kUdp, name, message, length, &address)) continue;
        asked.push_back(address);
    }
    if (asked.empty()) {
        qserrno = 4;
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int callMoxUdp_(const char* message, char* reply, int length, struct QrtHeader* header, const char* host,
                           int options) {
    const int opCode = header->opCode;
    const uint16_t refCode = header->refCode;
    const std::vector<std::string> servers = serverHosts();
    const std::vector<std::string>& list = servers.empty() ? searchList() : servers;
    std::vector<sockaddr_storage> asked;  // whom an UNBOUND answer may come from
    int slot = MOX_MASTER;
    bool searched = false;

    if ((options & MOX_LOCAL) && servers.empty() && searchList().empty()) {
        slot = MOX_PRIMARY;
        if (logclass & LC_COMM)
            logMessage_(LOG_DEBUG1, "%s: Calling mox using PRIMARY socket, reqCode <%d>", kUdp, opCode);
        const char* virtualName = virtualHostName();
        const int port = virtualName ? Getportbyhost_(virtualName, 0) : -1;
        if (port > 0 && port < 65536) {
            sockaddr_storage address = slotOf(MOX_PRIMARY).address;
            setPortN(&address, htons(static_cast<uint16_t>(port)));
            point(MOX_PRIMARY, address);
        }
    } else if (host) {
        std::string name = host;
        int portN = moxPortN();
        // A virtual host is "host:port".
        const std::string::size_type colon = virtualHostName() ? name.find(':') : std::string::npos;
        if (colon != std::string::npos) {
            const int port = std::atoi(name.c_str() + colon + 1);
            if (port > 0 && port < 65536) portN = htons(static_cast<uint16_t>(port));
            name.resize(colon);
        }
        sockaddr_storage address{};
        if (!resolve(name.c_str(), &address)) {
            qserrno = 46;
            return -1;
        }
        setPortN(&address, portN);
        if (options & MOX_NAMED_LOCAL) {
            slot = MOX_PRIMARY;
            if (logclass & LC_XDR)
                logMessage_(LOG_DEBUG1, " %s: Calling mox on host <%s> using PRIMARY socket, reqCode <%d>", kUdp,
                            host, opCode);
            if (sameHost(reinterpret_cast<sockaddr*>(&address),
                         reinterpret_cast<sockaddr*>(&slotOf(MOX_MASTER).address)))
                closeChan(slotOf(MOX_PRIMARY).chan);
            point(MOX_PRIMARY, address);
        } else {
            slot = MOX_UNBOUND;
            if (logclass & LC_COMM)
                logMessage_(LOG_DEBUG1, "%s: Calling mox on host <%s> using UNBOUND socket, reqCode <%d>", kUdp, host,
                            opCode);
            slotOf(MOX_UNBOUND).address = address;
            asked.push_back(address);
        }
    } else if ((slotOf(MOX_MASTER).chan < 0 || moxClient_.useListedMaster) && !list.empty()) {
        slot = MOX_UNBOUND;
        searched = true;
        if (search(list, message, length, opCode, asked) < 0) return -1;
    } else if (logclass & LC_COMM) {
        logMessage_(LOG_DEBUG1, "%s: Calling master mox, reqCode <%d>", kUdp, opCode);
    }

    if (!searched && sendOn(slot, slotOf(slot).address, message, length) < 0) return -1;
    if (options & MOX_SEND_ONLY) return 0;

    bool askedLocal = false;
    int redirects = 0;
    for (;;) {
        int got = 0;
        sockaddr_storage from{};
        if (receiveDatagram(slotOf(slot).chan, reply, &got, &from, connectTimeoutMs()) < 0) {
            if (qserrno != 12 || host) return -1;
            if (askedLocal) {
                qserrno = 5;
                return -1;
            }
            // The daemon of this host may still know the master.
            askedLocal = true;
            slot = MOX_PRIMARY;
            if (sendOn(slot, slotOf(slot).address, message, length) < 0) return -1;
            continue;
        }
        // The mend against forged answers: an UNBOUND channel takes any
        // sender, so only the hosts asked are heard.
        if (slot == MOX_UNBOUND && !wasAsked(from, asked)) {
            logDropped(kUdp, from);
            continue;
        }
        QrtHeader answer{};
        if (!decodeHeader(reply, got, &answer)) {
            qserrno = 1;
            return -1;
        }
        if (answer.refCode != refCode) continue;
        switch (answer.opCode) {
        case 8:
            qserrno = 4;
            return -1;
        case 26:
            qserrno = 101;
            return -1;
        case 2: {
            if (++redirects > kMaxRedirects) {
                qserrno = 5;
                return -1;
            }
            const int bodyLength = got - getHdrSize_();
            const int told = static_cast<int>(answer.length) < bodyLength ? static_cast<int>(answer.length) : bodyLength;
            if (takeWrongMaster(reply + getHdrSize_(), told) < 0) return -1;
            slot = MOX_MASTER;
            if (sendOn(slot, slotOf(slot).address, message, length) < 0) return -1;
            continue;
        }
        default:
            *header = answer;
            return got;
        }
    }
}

extern "C" int callMoxServerHosts(const char* message, char* reply, int length, struct QrtHeader* header) {
    const char* me = "callMoxServerHosts";
    if (traceOrComm()) logMessage_(LOG_DEBUG, "%s: Entering ...", me);
    const std::vector<std::string> servers = serverHosts();
    if (servers.empty()) {
        qserrno = 4;
        return -1;
    }
    int failure = 5;
    for (const std::string& name : servers) {
        sockaddr_storage address{};
        if (!sendToNamedHost(me, name, message, length, &address)) continue;
        const int chan = slotOf(MOX_UNBOUND).chan;
        for (;;) {
            if (!datagramWaiting(chan, kSearchStepMs)) {
                if (traceOrComm()) logMessage_(LOG_DEBUG, "%s: timeout ...", me);
                break;
            }
            int got = 0;
            sockaddr_storage from{};
            if (receiveDatagram(chan, reply, &got, &from, 0) < 0) break;
            if (!sameEndpoint(from, address)) {
                logDropped(me, from);
                continue;
            }
            QrtHeader answer{};
            if (!decodeHeader(reply, got, &answer) || answer.refCode != header->refCode) continue;
            if (answer.opCode == 2) {
                qserrno = 4;
                return -1;
            }
            if (answer.opCode == 8 || answer.opCode == 26) {
                failure = answer.opCode == 8 ? 4 : 101;
                break;
            }
            *header = answer;
            return got;
        }
    }
    logMessage_(LOG_WARNING, "%s: Communication with all servers defined in QRT_SERVER_HOSTS (%s) timed out", me,
                qrtParams[QRT_SERVER_HOSTS_].paramValue);
    qserrno = failure;
    return -1;
}
