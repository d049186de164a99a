#ifndef SERVERS_LUM_LUMORKSERVERMANAGER_H
#define SERVERS_LUM_LUMORKSERVERMANAGER_H

#include "servers/lum/orks/LumListenerHandler.h"

#include <ace/Event.h>
#include <ace/SString.h>

#include <map>
#include <mutex>

class OrkManager;

// The handler of every channel between the director and a session manager:
// those accepted on the registration port, and those the director opened
// itself towards the session managers its records name after a restart.
// Each such channel gets an OrkRegisterServer bound under "IOrkRegister"
// and an IOrkRegisterResp sender on the same channel; when any of them
// cannot be made, nothing is bound and the channel closes.
//
// A connection the director opened that fails is reported to the registry
// (OrkManager::connectOrkTimeout) under the name the channel was given,
// which expectConnect recorded before the connect started.
class OrkServerManager : public LumListenerHandler {
public:
    // The registry the servers report to; not owned.
    OrkServerManager(OrkManager* manager, const char* interfaceName, ACE_Event* registerEvent);
    OrkServerManager(const OrkServerManager&) = delete;
    OrkServerManager& operator=(const OrkServerManager&) = delete;

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;

    // The director is about to connect the channel it named so.
    void expectConnect(tranzo::Channel* channel, const ACE_CString& name);
    // The connect could not be started after all: forget the channel.
    void forgetConnect(tranzo::Channel* channel);

private:
    // The name of a channel whose connect was expected (then forgotten);
    // empty for any other.
    ACE_CString takeConnectName(tranzo::Channel* channel);
    void serve(const char* scope, const char* peerName, tranzo::Channel* channel);

    OrkManager* const manager_;
    ACE_Event* registerEvent_;
    std::mutex connectsLock_;
    std::map<tranzo::Channel*, ACE_CString> connects_;
};

#endif
