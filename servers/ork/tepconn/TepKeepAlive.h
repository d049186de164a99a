#ifndef SERVERS_ORK_TEPKEEPALIVE_H
#define SERVERS_ORK_TEPKEEPALIVE_H

#include <chrono>
#include <cstdint>

// The session manager's keep-alive on its instance-manager links: an
// instance manager that answers nothing at all (not even the keep-alive,
// which it answers on its messaging thread while its services work) within
// the set time is given up as a lost one. Off unless set.
namespace tepconn {

// ORK_TEP_KEEPALIVE: seconds, a whole number from 3 to 3600; unset, 0 or any
// other text: 0, no keep-alive.
int keepAliveSeconds(const char* setting);
int keepAliveSeconds();  // the process environment's, read once

// How often a keep-alive goes out for a time-out: a third of it, so that
// two may be lost before the peer is given up.
int keepAliveInterval(int seconds);

// The link error a silent peer is recorded with (no channel reports it).
const int KEEPALIVE_UNANSWERED = 1;

// When one instance manager was last heard from (its channel bound, or a call
// received) and the number of its last keep-alive. Its connection object's
// lock guards it.
class KeepAliveWatch {
public:
    void heard() { m_lastHeard = std::chrono::steady_clock::now(); }
    // The next keep-alive's number while the peer was heard from within the
    // seconds; 0 (none goes out) once it has been silent longer.
    uint32_t nextKeepAlive(int seconds) {
        if (std::chrono::steady_clock::now() - m_lastHeard >= std::chrono::seconds(seconds)) return 0;
        return ++m_number;
    }

private:
    std::chrono::steady_clock::time_point m_lastHeard;
    uint32_t m_number = 0;
};

}  // namespace tepconn

#endif
