#ifndef SERVERS_LUM_LUMADMINTLSBRIDGE_H
#define SERVERS_LUM_LUMADMINTLSBRIDGE_H

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LumAdminConnectionGate;

typedef struct ssl_ctx_st SSL_CTX;

// TLS on the administration port without touching the plain HTTP road
// behind it: each accepted TLS connection is paired with one end of a local
// socket pair, whose other end goes to the connection loop as if it were the
// peer's socket. One thread with non-blocking sockets on epoll does every
// handshake and moves the bytes both ways. A handshake not done within the
// handshake time is closed; a peer that closes, or the loop closing its end,
// ends both sides. The peer's TCP socket is counted by the connection gate
// until it closes here.
class LumAdminTlsBridge {
public:
    // The server's certificate chain and key (PEM); throws std::runtime_error
    // with the reason when they cannot be used.
    // Sockets close through the gate, which counts the port's connections.
    LumAdminTlsBridge(const std::string& certificate, const std::string& privateKey,
                      std::chrono::milliseconds handshakeTime, LumAdminConnectionGate& gate);
    ~LumAdminTlsBridge();
    LumAdminTlsBridge(const LumAdminTlsBridge&) = delete;
    LumAdminTlsBridge& operator=(const LumAdminTlsBridge&) = delete;

    // Starts the thread: false (errno set) when it cannot.
    bool start();
    void stop();

    // Takes the accepted TLS socket (already admitted by the gate) and
    // answers the local end to hand to the connection loop, or -1 (the
    // socket is then closed).
    int wrap(int tlsSocket);

    // The TLS peer of a local end given out by wrap; false for another socket.
    bool peerOf(int localEnd, sockaddr_in& peer) const;
    static LumAdminTlsBridge* active();

    size_t liveConnections() const { return live_.load(); }

private:
    struct Link;
    void run();
    void serveOnce(int waitMs);
    void takeNew();
    bool answerPlainHttp(Link& link);
    void pump(Link& link);
    void watch(Link& link);
    void end(int tlsSocket);
    void closeLate();

    SSL_CTX* context_ = nullptr;
    std::chrono::milliseconds handshakeTime_;
    LumAdminConnectionGate& gate_;
    int epoll_ = -1;
    int wakeup_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<size_t> live_{0};

    mutable std::mutex lock_;  // new_, peers_ and nextId_
    std::vector<std::unique_ptr<Link>> new_;
    // The loop's end -> the link's id and its TLS peer (the id keeps a
    // reused descriptor's entry from being taken by the old link's end).
    std::map<int, std::pair<uint64_t, sockaddr_in>> peers_;
    uint64_t nextId_ = 0;

    // The thread's own: the links by their TLS socket, and by either socket.
    std::map<int, std::unique_ptr<Link>> links_;
    std::map<int, Link*> bySocket_;
};

#endif
