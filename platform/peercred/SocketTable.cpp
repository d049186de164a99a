#include "platform/peercred/SocketTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace peercred {

namespace {
const uint32_t REQUEST_SEQUENCE = 1;
// The kernel answers at once; the limit only keeps a caller from hanging on
// a table that never answers.
const timeval ANSWER_WAIT = {1, 0};
const int PROC_STATE_LISTEN = 0x0A;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A socket with no inode belongs to no process: it has been closed, and a
// socket in TIME_WAIT even reports uid 0. Neither tells who the peer is.
TableAnswer ownerOf(uint32_t inode, uint32_t owner, uid_t& uid) {
    if (inode == 0) return TableAnswer::NO_OWNER;
    uid = static_cast<uid_t>(owner);
    return TableAnswer::OWNER;
}

// The answer must be the peer's own connected socket, not a listener that an
// exact lookup falls back to.
bool isThePeersSocket(const inet_diag_msg& found, const sockaddr_in& local, const sockaddr_in& remote) {
    return found.idiag_family == AF_INET && found.idiag_state != TCP_LISTEN &&
           found.id.idiag_sport == remote.sin_port && found.id.idiag_dport == local.sin_port &&
           found.id.idiag_src[0] == remote.sin_addr.s_addr && found.id.idiag_dst[0] == local.sin_addr.s_addr;
}

TableAnswer readNetlinkAnswer(int fd, const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid) {
    alignas(nlmsghdr) char buffer[8192];
    while (true) {
        ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return TableAnswer::UNAVAILABLE;
        int left = static_cast<int>(length);
        for (nlmsghdr* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_seq != REQUEST_SEQUENCE) continue;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const nlmsgerr* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return TableAnswer::UNAVAILABLE;
                return error->error == -ENOENT ? TableAnswer::NO_OWNER : TableAnswer::UNAVAILABLE;
            }
            if (header->nlmsg_type == NLMSG_DONE) return TableAnswer::NO_OWNER;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return TableAnswer::UNAVAILABLE;
            const inet_diag_msg* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (!isThePeersSocket(*found, local, remote)) return TableAnswer::NO_OWNER;
            return ownerOf(found->idiag_inode, found->idiag_uid, uid);
        }
    }
}

// "0100007F:1F90": the address as the kernel holds it (network order read
// as a host number) and the port in host order, both hexadecimal.
bool parseEndpoint(const std::string& text, uint32_t& address, uint32_t& port) {
    unsigned int a = 0;
    unsigned int p = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%8X:%4X%c", &a, &p, &tail) != 2) return false;
    address = a;
    port = p;
    return true;
}

bool sameEndpoint(uint32_t address, uint32_t port, const sockaddr_in& endpoint) {
    return address == endpoint.sin_addr.s_addr && port == ntohs(endpoint.sin_port);
}
}  // namespace

TableAnswer lookupByNetlink(const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid) {
    Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0) return TableAnswer::UNAVAILABLE;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &ANSWER_WAIT, sizeof ANSWER_WAIT);

    // An exact lookup of the peer's socket: its source is the connection's
    // remote end, its destination our local end.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request;
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = REQUEST_SEQUENCE;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    request.body.id.idiag_sport = remote.sin_port;
    request.body.id.idiag_dport = local.sin_port;
    request.body.id.idiag_src[0] = remote.sin_addr.s_addr;
    request.body.id.idiag_dst[0] = local.sin_addr.s_addr;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel;
    std::memset(&kernel, 0, sizeof kernel);
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request))
        return TableAnswer::UNAVAILABLE;
    return readNetlinkAnswer(fd.get(), local, remote, uid);
}

TableAnswer lookupByProcTable(const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid) {
    std::ifstream table("/proc/net/tcp");
    if (!table) return TableAnswer::UNAVAILABLE;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, own, peer, state, queues, timer, retransmits;
        uint32_t owner = 0;
        uint32_t timeout = 0;
        uint32_t inode = 0;
        if (!(fields >> slot >> own >> peer >> state >> queues >> timer >> retransmits >> owner >> timeout >> inode))
            continue;
        uint32_t ownAddress = 0, ownPort = 0, peerAddress = 0, peerPort = 0;
        if (!parseEndpoint(own, ownAddress, ownPort) || !parseEndpoint(peer, peerAddress, peerPort)) continue;
        if (!sameEndpoint(ownAddress, ownPort, remote) || !sameEndpoint(peerAddress, peerPort, local)) continue;
        if (std::stoul(state, nullptr, 16) == PROC_STATE_LISTEN) continue;
        return ownerOf(inode, owner, uid);
    }
    return TableAnswer::NO_OWNER;
}

}  // namespace peercred
