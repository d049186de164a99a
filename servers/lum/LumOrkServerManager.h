#ifndef SERVERS_LUM_LUMORKSERVERMANAGER_H
#define SERVERS_LUM_LUMORKSERVERMANAGER_H

#include "LumListenerHandler.h"

#include <ace/Event.h>

// The handler of every channel on the director's session-manager
// registration port. (Placeholder: it logs the accepted channel and binds
// nothing, so the channel closes; the registration server replaces it.)
class OrkServerManager : public LumListenerHandler {
public:
    OrkServerManager(const char* interfaceName, ACE_Event* registerEvent);

private:
    ACE_Event* registerEvent_;
};

#endif
