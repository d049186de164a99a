#ifndef SERVERS_LUM_LUMVORAPICONNECTSERVERMANAGER_H
#define SERVERS_LUM_LUMVORAPICONNECTSERVERMANAGER_H

#include "LumListenerHandler.h"

class OrkManager;

// The handler of every channel accepted on the director's SDK port, where
// client programs ask to be connected to an application: each channel gets
// a VorAPIConnectServer bound under "IVorAPIConnect" and an
// IVorAPIConnectResp sender on the same channel. When any of them cannot be
// made (no memory), nothing is bound and the channel closes at once, so no
// server ever serves without a sender.
class VorAPIConnectServerManager : public LumListenerHandler {
public:
    // The registry the servers hand their requests to; not owned.
    explicit VorAPIConnectServerManager(OrkManager* manager);

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;

private:
    OrkManager* const manager_;
};

#endif
