#ifndef SERVERS_LUM_LUMADMINCONNECTIONGATE_H
#define SERVERS_LUM_LUMADMINCONNECTIONGATE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

// The administration port's count of open connections, from accept to the
// last close, whoever holds the socket meanwhile (the reader, a worker, a
// command that answers later): a new connection beyond the total or its
// peer address's limit is refused at once. One per process; safe for any
// thread.
class LumAdminConnectionGate {
public:
    LumAdminConnectionGate() = default;
    LumAdminConnectionGate(const LumAdminConnectionGate&) = delete;
    LumAdminConnectionGate& operator=(const LumAdminConnectionGate&) = delete;
    static const int32_t DEFAULT_MAX_CONNECTIONS = 512;
    static const int32_t DEFAULT_MAX_PEER_CONNECTIONS = 256;

    static LumAdminConnectionGate* instance();

    // Limits of new connections (below 1: the default).
    void setLimits(int32_t total, int32_t perPeer);
    enum Admission { ADMITTED, TOTAL_FULL, PEER_FULL };
    // Counts the socket under its peer (IPv4, network order) unless a limit
    // is reached: the limit then, nothing counted. beyondPeerLimit: the
    // peer's limit does not apply (one of its connections is being closed
    // for this one).
    Admission admit(int socket, uint32_t peerAddress, bool beyondPeerLimit = false);
    // Forgets the socket (an unknown one is ignored): its place is free for
    // the next connection. The socket stays open.
    void forget(int socket);
    // Forgets the socket, then closes it.
    void close(int socket);
    size_t openConnections() const;

private:
    mutable std::mutex lock_;
    int32_t total_ = DEFAULT_MAX_CONNECTIONS;
    int32_t perPeer_ = DEFAULT_MAX_PEER_CONNECTIONS;
    std::map<int, uint32_t> peerOf_;
    std::map<uint32_t, int32_t> perPeerCount_;
};

#endif
