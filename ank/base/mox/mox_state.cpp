// The load-information client's process-wide state: set-up, ports, slots,
// settings, flags, the datagram receive and the master's moves.
#include "ank/base/mox/mox_client.h"

#include "ank/base/mox/mox_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

struct moxClientState moxClient_ = {0, AF_INET, {{{}, -1, 0}, {{}, -1, 0}, {{}, -1, 0}}, {}, 0, -1, 0, 5, 20, 0, "",
                                    0, 0, 0};

namespace moximpl {

namespace {

const int kDebugPort = 36000;

char** param(int position) { return &qrtParams[position].paramValue; }

// The pair agrees by mode; the ANK_ entry then holds the value.
const char* reconciled(int qrtPosition, int ankPosition) {
    if (isAnkMode_()) syncParamPair_(param(qrtPosition), param(ankPosition));
    else syncParamPair_(param(ankPosition), param(qrtPosition));
    const char* value = *param(ankPosition);
    return value ? value : *param(qrtPosition);
}

// The daemons' port in network order for a service protocol, or -1 with
// qserrno 26.
int portFor(const char* protocol) {
    if (!reconciled(QRT_MOX_PORT_, ANK_MOX_PORT_)) initenv_(nullptr, nullptr);
    const char* text = reconciled(QRT_MOX_PORT_, ANK_MOX_PORT_);
    const char* debug = reconciled(QRT_MOX_DEBUG_, ANK_MOX_DEBUG_);
    if (text) {
        const long value = std::atol(text);
        if ((value & 0xffff) == 0) {
            qserrno = 26;
            return -1;
        }
        return htons(static_cast<uint16_t>(value & 0xffff));
    }
    if (debug) return htons(static_cast<uint16_t>(kDebugPort));
    const servent* service = getservbyname("mox", protocol);
    if (!service) {
        qserrno = 26;
        return -1;
    }
    return service->s_port;
}

int positiveSeconds(int qrtPosition, int ankPosition, int fallback) {
    const char* text = reconciled(qrtPosition, ankPosition);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

void loopback(sockaddr_storage* address, int family, int portN) {
    std::memset(address, 0, sizeof(*address));
    address->ss_family = static_cast<sa_family_t>(family);
    crv_sockaddrSetSpecial(reinterpret_cast<sockaddr*>(address), 1);
    setPortN(address, portN);
}

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

}  // namespace

bool traceOrComm() { return (logclass & (LC_TRACE | LC_COMM)) != 0; }

bool resolve(const char* name, sockaddr_storage* out) {
    addrinfo* list = name && *name ? ns_getAddrinfoByName_(name) : nullptr;
    bool found = false;
    for (addrinfo* entry = list; entry && !found; entry = entry->ai_next) {
        if (!entry->ai_addr || entry->ai_addr->sa_family != moxClient_.family) continue;
        std::memset(out, 0, sizeof(*out));
        std::memcpy(out, entry->ai_addr, static_cast<size_t>(crv_sockaddrLength(entry->ai_addr)));
        setPortN(out, 0);
        found = true;
    }
    ns_freeAddrList_(list);
    return found;
}

std::string addressText(const sockaddr* address) {
    char text[64];
    const char* numeric = crv_sockaddrToString(address, text, sizeof(text));
    return numeric ? numeric : "<unknown>";
}

bool sameHost(const sockaddr* a, const sockaddr* b) { return crv_sockaddrCompareMapped(a, b) == 0; }

void setPortN(sockaddr_storage* address, int portN) {
    crv_sockaddrSetPort(reinterpret_cast<sockaddr*>(address), portN);
}

void closeChan(int& chan) {
    if (chan >= 0) chanClose_(chan);
    chan = -1;
}

int datagramWaiting(int chan, int timeoutMs) {
    pollfd wait{chanHandle_(chan), POLLIN, 0};
    int ready;
    do ready = poll(&wait, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 ? 1 : 0;
}

int receiveDatagram(int chan, char* buffer, int* length, sockaddr_storage* from, int timeoutMs) {
    const int socket = chanHandle_(chan);
    if (socket < 0) {
        qserrno = 2;
        return -1;
    }
    if (!datagramWaiting(chan, timeoutMs)) {
        qserrno = 12;
        return -1;
    }
    socklen_t size = sizeof(*from);
    std::memset(from, 0, sizeof(*from));
    const ssize_t got =
        recvfrom(socket, buffer, kDgramMax, 0, reinterpret_cast<sockaddr*>(from), &size);
    if (got < 0) {
        // A connected socket learns of a refused datagram on its next receive.
        qserrno = errno == ECONNREFUSED ? 5 : 2;
        return -1;
    }
    *length = static_cast<int>(got);
    return 0;
}

bool decodeHeader(const char* data, int length, QrtHeader* header) {
    if (length < getHdrSize_()) return false;
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(data), static_cast<uint32_t>(length), XDR_DECODE);
    return xdr_msgHeader_(&xdrs, header) != 0;
}

int connectTimeoutMs() { return moxClient_.connTimeout * 1000; }
int receiveTimeoutMs() { return moxClient_.recvTimeout * 1000; }

std::vector<std::string> serverHosts() { return words(*param(QRT_SERVER_HOSTS_)); }

const std::vector<std::string>& searchList() {
    static bool computed = false;
    static std::vector<std::string> list;
    if (!computed) {
        computed = true;
        list = words(reconciled(QRT_MASTER_LIST_, ANK_MASTER_LIST_));
        if (list.size() > 1) {
            list.push_back(list.front());
            list.erase(list.begin());
        }
    }
    return list;
}

const char* virtualHostName() {
    const char* name = std::getenv("VIRTUAL_HOSTNAME");
    return name && *name ? name : nullptr;
}

int takeWrongMaster(const char* body, int length) {
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(body), static_cast<uint32_t>(length > 0 ? length : 0), XDR_DECODE);
    char name[sizeof(moxClient_.lastMaster)] = "";
    char* cursor = name;
    if (!body || !xdr_string(&xdrs, &cursor, sizeof(name) - 1)) {
        qserrno = 1;
        return -1;
    }
    sockaddr_storage address{};
    if (!resolve(name, &address)) {
        qserrno = 4;
        return -1;
    }
    if (std::strcmp(name, moxClient_.lastMaster) == 0 && moxClient_.slots[MOX_MASTER].chan >= 0) {
        qserrno = 12;
        return -1;
    }
    logMessage_(LOG_DEBUG, "%s: got reply MOXE_WRONG_MASTER and new master <%s> told", "callMoxUdp_", name);
    std::strcpy(moxClient_.lastMaster, name);
    moxSetMaster_(reinterpret_cast<sockaddr*>(&address));
    moxCloseMasterChans_();
    return 0;
}

}  // namespace moximpl

using namespace moximpl;

extern "C" int getMoxPortN_(void) { return portFor("tcp"); }

extern "C" int initMoxClient_(void) {
    const int port = portFor("udp");
    if (port < 0) return -1;
    const int tcpPort = getMoxPortN_();
    const int family = getPreferredFamily_();
    if (family < 0) {
        qserrno = 2;
        return -1;
    }
    for (moxSlot& slot : moxClient_.slots) closeChan(slot.chan);
    closeChan(moxClient_.tcpChan);
    moxClient_.family = family;
    // Until a master is known its slot stands for this host's daemon, which
    // answers with the master's name when it is not the master.
    for (moxSlot& slot : moxClient_.slots) {
        loopback(&slot.address, family, port);
        slot.resolved = 0;
    }
    moxClient_.slots[MOX_PRIMARY].resolved = 1;
    loopback(&moxClient_.tcpAddress, family, tcpPort < 0 ? port : tcpPort);
    moxClient_.tcpResolved = 0;
    moxClient_.initialised = 1;
    return 0;
}

// Read on the first request: the configuration is complete by then.
void moximpl::readTimeouts() {
    if (moxClient_.timeoutsRead) return;
    moxClient_.timeoutsRead = 1;
    moxClient_.connTimeout = positiveSeconds(QRT_API_CONNTIMEOUT_, ANK_MOX_CONNTIMEOUT_, 5);
    moxClient_.recvTimeout = positiveSeconds(QRT_API_RECVTIMEOUT_, ANK_MOX_RECVTIMEOUT_, 20);
}

extern "C" int openMoxUdpSocket_(const struct sockaddr* address) {
    const int chan = chanClientSockExt_(moxClient_.family, SOCK_DGRAM, 0, 0);
    if (chan < 0) return -1;
    if (address && chanConnectExt_(chan, address, 0) < 0) {
        chanClose_(chan);
        return -1;
    }
    return chan;
}

extern "C" int recvMoxReply_(int chan, char* buffer) {
    int length = 0;
    sockaddr_storage from{};
    return receiveDatagram(chan, buffer, &length, &from, connectTimeoutMs());
}

extern "C" void setMoxHostOrder_(int on) { moxClient_.hostOrder = on; }
extern "C" void setMoxUseListedMaster_(int on) { moxClient_.useListedMaster = on; }
extern "C" int getMoxUseListedMaster_(void) { return moxClient_.useListedMaster; }
extern "C" void setMoxNoWait_(int on) { moxClient_.noWait = on; }
extern "C" int getMoxNoWait_(void) { return moxClient_.noWait; }

extern "C" int moxSetMaster_(const struct sockaddr* address) {
    if (!moxClient_.initialised && initMoxClient_() < 0) return -1;
    moxSlot& master = moxClient_.slots[MOX_MASTER];
    const bool moved = !master.resolved || !moxClient_.tcpResolved ||
                       !sameHost(address, reinterpret_cast<sockaddr*>(&master.address));
    if (moved) moxCloseMasterChans_();
    const int slotPort = crv_sockaddrGetPort(reinterpret_cast<sockaddr*>(&master.address));
    const int tcpPort = crv_sockaddrGetPort(reinterpret_cast<sockaddr*>(&moxClient_.tcpAddress));
    std::memset(&master.address, 0, sizeof(master.address));
    std::memcpy(&master.address, address, static_cast<size_t>(crv_sockaddrLength(address)));
    setPortN(&master.address, slotPort);
    master.resolved = 1;
    std::memcpy(&moxClient_.tcpAddress, &master.address, sizeof(master.address));
    setPortN(&moxClient_.tcpAddress, tcpPort);
    moxClient_.tcpResolved = 1;
    return 0;
}

extern "C" void moxCloseMasterChans_(void) {
    closeChan(moxClient_.slots[MOX_MASTER].chan);
    closeChan(moxClient_.tcpChan);
}

extern "C" int moxIsClientSock_(int descriptor) {
    if (descriptor < 0) return 0;
    for (const moxSlot& slot : moxClient_.slots)
        if (slot.chan >= 0 && chanHandle_(slot.chan) == descriptor) return 1;
    return moxClient_.tcpChan >= 0 && chanHandle_(moxClient_.tcpChan) == descriptor ? 1 : 0;
}
