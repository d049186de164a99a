#include "platform/peercred/PeerCredentials.h"

#include "platform/peercred/SocketTable.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peercred {

namespace {
std::mutex stackHostsLock;
std::set<uint32_t>& stackHosts() {
    static std::set<uint32_t> addresses;
    return addresses;
}

bool isTcpSocket(int fd) {
    int type = 0;
    int protocol = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    length = sizeof protocol;
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == IPPROTO_TCP;
}

bool endpoints(int fd, sockaddr_in& local, sockaddr_in& remote) {
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || length != sizeof local ||
        local.sin_family != AF_INET)
        return false;
    length = sizeof remote;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &length) == 0 && length == sizeof remote &&
           remote.sin_family == AF_INET;
}
}  // namespace

std::optional<uid_t> peerUid(int acceptedSocket) {
    sockaddr_in local{};
    sockaddr_in remote{};
    if (acceptedSocket < 0 || !isTcpSocket(acceptedSocket) || !endpoints(acceptedSocket, local, remote))
        return std::nullopt;
    return peerUid(local, remote);
}

std::optional<uid_t> peerUid(const sockaddr_in& local, const sockaddr_in& remote) {
    uid_t uid = 0;
    TableAnswer answer = lookupByNetlink(local, remote, uid);
    // Without netlink (a restricted sandbox, say) the proc table says the same.
    if (answer == TableAnswer::UNAVAILABLE) answer = lookupByProcTable(local, remote, uid);
    if (answer == TableAnswer::OWNER) return uid;
    return std::nullopt;
}

bool isOwnerOrRoot(const std::optional<uid_t>& uid) { return uid && (*uid == ::geteuid() || *uid == 0); }

std::string uidText(const std::optional<uid_t>& uid) { return uid ? std::to_string(*uid) : "unknown"; }

bool isThisHost(const in_addr& address) {
    if ((ntohl(address.s_addr) >> 24) == 127) return true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next)
        found = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
                reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address.s_addr;
    ::freeifaddrs(list);
    return found;
}

void setStackHosts(const std::set<uint32_t>& addresses) {
    std::lock_guard<std::mutex> guard(stackHostsLock);
    stackHosts() = addresses;
}

bool isStackHost(const in_addr& address) {
    std::lock_guard<std::mutex> guard(stackHostsLock);
    return stackHosts().count(ntohl(address.s_addr)) != 0;
}

InternalPeer checkInternalPeer(int acceptedSocket) {
    InternalPeer peer;
    peer.address = "unknown";
    sockaddr_in local{};
    sockaddr_in remote{};
    if (acceptedSocket < 0 || !isTcpSocket(acceptedSocket) || !endpoints(acceptedSocket, local, remote)) return peer;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &remote.sin_addr, text, sizeof text);
    peer.address = std::string(text) + ":" + std::to_string(ntohs(remote.sin_port));
    peer.uid = peerUid(local, remote);
    // A socket found in this host's table is a local peer whatever its
    // address; one not found may still be local (closed already, say).
    const bool onThisHost = peer.uid.has_value() || isThisHost(remote.sin_addr);
    peer.otherHost = !onThisHost;
    peer.admitted = onThisHost ? isOwnerOrRoot(peer.uid) : isStackHost(remote.sin_addr);
    return peer;
}

}  // namespace peercred
