#ifndef SERVERS_ORK_FRONTEND_SERVINGRULES_H
#define SERVERS_ORK_FRONTEND_SERVINGRULES_H

#include "servers/ork/frontend/DirectorChannelTaker.h"
#include "servers/ork/frontend/GuardTokenCheck.h"
#include "servers/ork/frontend/PeerCheck.h"

#include <ace/SString.h>

#include <memory>

namespace frontend {

// Whom the front end serves, fixed at start-up.
struct ServingRules {
    // Started without a director (-d): channels that call themselves the
    // director are refused, and only `application` is served, from the
    // client's profile when no resource manager has one.
    bool standalone = false;
    ACE_CString application;
    // Authenticates the clients' tokens (null refuses every token).
    std::shared_ptr<TokenCheck> tokens = std::make_shared<GuardTokenCheck>();
    // Tells who may open the director's channel when there is a director.
    std::shared_ptr<const PeerCheck> peers = std::make_shared<PeerCheck>();
    // Takes the director's channel (the director link, which lives as long as
    // the process); without it, as when standalone, such channels are refused.
    DirectorChannelTaker* director = nullptr;
};

}  // namespace frontend

#endif
