#ifndef SERVERS_LUM_LUMVORAPICONNECTSERVERMANAGER_H
#define SERVERS_LUM_LUMVORAPICONNECTSERVERMANAGER_H

#include "LumListenerHandler.h"

// The handler of every channel accepted on the director's SDK port, where
// client programs ask to be connected to an application. (Placeholder: it
// logs the accepted channel and binds nothing, so the channel closes; the
// client connect service replaces it.)
class VorAPIConnectServerManager : public LumListenerHandler {
public:
    VorAPIConnectServerManager();
};

#endif
