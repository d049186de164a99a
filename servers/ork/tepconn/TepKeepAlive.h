#ifndef SERVERS_ORK_TEPKEEPALIVE_H
#define SERVERS_ORK_TEPKEEPALIVE_H

// The session manager's keep-alive on its instance-manager links: an
// instance manager that answers nothing at all (not even the keep-alive,
// which it answers on its messaging thread while its services work) within
// the set time is given up as a lost one. Off unless set.
namespace tepconn {

// ORK_TEP_KEEPALIVE: seconds, a whole number from 3 to 3600; unset, 0 or any
// other text: 0, no keep-alive.
int keepAliveSeconds(const char* setting);
int keepAliveSeconds();

// How often a keep-alive goes out for a time-out: a third of it, so that
// two may be lost before the peer is given up.
int keepAliveInterval(int seconds);

// The link error a silent peer is recorded with (no channel reports it).
const int KEEPALIVE_UNANSWERED = 1;

}  // namespace tepconn

#endif
