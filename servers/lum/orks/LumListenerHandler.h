#ifndef SERVERS_LUM_LUMLISTENERHANDLER_H
#define SERVERS_LUM_LUMLISTENERHANDLER_H

#include "messaging/core/CompletionHandler.h"

#include <ace/SString.h>

#include <atomic>

// What the director's two listener handlers share: counted (the creator
// holds the first reference) and every callback but accept_CB empty. The
// accept_CB here is the placeholder of a handler whose service has not
// arrived: a DEBUG line "Accepted connection from: <peer>" on its logger,
// nothing bound, so the channel closes.
class LumListenerHandler : public tranzo::CompletionHandler {
public:
    LumListenerHandler(const char* interfaceName, const char* loggerName);

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block*, tranzo::Channel*) override {}
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override;
    int release() override;

    const ACE_CString& getInterfaceName() const { return interfaceName_; }

protected:
    ~LumListenerHandler() override = default;

private:
    const ACE_CString interfaceName_;
    const ACE_CString loggerName_;
    std::atomic<int32_t> references_{1};
};

#endif
