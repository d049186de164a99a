#ifndef SERVERS_ORK_TEPCONN_TEPSESSIONBOND_H
#define SERVERS_ORK_TEPCONN_TEPSESSIONBOND_H

#include "servers/ork/contracts/ISSN.h"

#include <atomic>
#include <cstdint>

// The session an instance manager serves: the session (null while unbound),
// whether its context is set on the instance manager, and the number of the
// last session update it has. Its connection object's lock guards it; the
// update's number is also read without the lock, on every dispatch.
struct TepSessionBond {
    Ref<ISSN> session;
    bool contextSet = false;
    std::atomic<int32_t> contextSeqNum{0};

    // The bound session's id; 0 while unbound.
    uint32_t sessionId() const { return session ? session->getId() : 0; }
};

#endif
