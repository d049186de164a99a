#ifndef SERVERS_LUM_LUMADMINCONNECTIONLOOP_H
#define SERVERS_LUM_LUMADMINCONNECTIONLOOP_H

#include "servers/lum/admin/LumAdminHttpFraming.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class LumAdminConnectionGate;
class LumAdminTaskHandler;

// Does the administration port's socket I/O so that no worker waits on a
// peer: one thread with non-blocking sockets on epoll collects each
// connection's bytes until they hold one whole HTTP request and queues it
// for the workers, and writes the answers the workers made in memory.
// A connection that sends nothing for the idle time is closed; one whose
// request is not whole within the request deadline (counted from its first
// byte, not renewed by later ones) is answered 408 and closed; a refused
// request (LumAdminHttpFraming.h) is answered with its status and closed; an
// answer not written within the request deadline closes its connection.
// The answers waiting for their readers hold at most unsentAnswerBytes in
// all: past it, the connection whose reader has taken nothing for the
// longest is closed (never the only one writing, so that one answer larger
// than the bound still goes out). Sockets close through LumAdminConnectionGate.
class LumAdminConnectionLoop {
public:
    struct Settings {
        std::chrono::milliseconds idle{5000};
        std::chrono::milliseconds requestDeadline{10000};
        AdminHttpLimits limits{64 * 1024, 16 * 1024 * 1024};
        size_t unsentAnswerBytes = 64u << 20;
    };

    // What a connection comes with: an answer to write first (may be empty),
    // whether the connection ends after it, the bytes already read beyond
    // the last request, and the requests served on it so far.
    struct Handoff {
        std::string answer;
        bool closeAfterAnswer = false;
        std::string following;
        int32_t servedRequests = 0;
    };

    // The gate counts the port's connections of the whole process; the loop
    // closes and forgets its sockets through it.
    LumAdminConnectionLoop(LumAdminTaskHandler* workers, LumAdminConnectionGate& gate);
    ~LumAdminConnectionLoop();
    LumAdminConnectionLoop(const LumAdminConnectionLoop&) = delete;
    LumAdminConnectionLoop& operator=(const LumAdminConnectionLoop&) = delete;

    // Before start().
    void setSettings(const Settings& settings) { settings_ = settings; }
    const Settings& settings() const { return settings_; }
    LumAdminConnectionGate& gate() const { return gate_; }

    // Starts the thread: false (errno set) when it cannot.
    bool start();
    // Ends the thread and closes every connection it still holds; later
    // handoffs are closed at once.
    void stop();
    // Takes a connection (its socket is now the loop's). Any thread.
    void add(int socket, Handoff handoff);
    // The connections the loop holds now (reading or writing).
    size_t liveConnections() const { return live_.load(); }
    // A new connection of the peer (IPv4, network order) finds the peer's
    // limit full: true when the loop holds an idle connection of the peer
    // (silent, waiting for a request) not yet claimed, which it then closes,
    // the oldest idle first. A connection whose bytes wait in its socket is
    // not silent, though the loop has not read them yet. Any thread.
    bool makeRoomFor(uint32_t peerAddress);

private:
    struct Connection;
    typedef std::chrono::steady_clock Clock;
    typedef std::map<int, Connection>::iterator Place;

    void run();
    void takeNewConnections();
    void flushAnswers();
    void readFrom(Place place);
    void writeTo(Place place);
    void awaitRequest(Place place);
    void examine(Place place);
    void closeExpired();
    void closeStalledWriters();
    void closeClaimedIdle();
    void markIdle(Connection& connection, bool idle);
    void refuse(int socket, int status);
    void forget(int socket);
    void release(int socket);

    LumAdminTaskHandler* workers_;
    LumAdminConnectionGate& gate_;
    Settings settings_;
    int epoll_ = -1;
    int wakeup_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex newLock_;
    std::deque<std::pair<int, Handoff>> new_;
    // Under newLock_: the sockets of the idle connections of each peer
    // address (a socket leaves before it closes), and how many of them new
    // connections have claimed.
    std::map<uint32_t, std::set<int>> idleOf_;
    std::map<uint32_t, int32_t> claimedOf_;
    // Under newLock_: connections handed over idle, counted under their peer
    // at once so that the next accepted one can claim them.
    std::map<int, uint32_t> idleOnArrival_;
    std::map<int, Connection> connections_;
    std::atomic<size_t> live_{0};
    size_t peak_ = 0;
    // The bytes of answers not written yet, over every connection.
    size_t unsent_ = 0;
};

#endif
