#ifndef SERVERS_ORK_FRONTEND_CONNECTIONBROKER_H
#define SERVERS_ORK_FRONTEND_CONNECTIONBROKER_H

#include "common/logging/LineRate.h"
#include "messaging/core/CompletionHandler.h"
#include "servers/ork/boundary/IBoundaryEventHandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace frontend {

class OrkFrontEnd;

// Receives every channel the client listener accepts: a channel whose peer
// calls itself "LUM" or "LUM>..." goes to the director connector when there
// is a director and the peer's socket belongs to this stack's user (or
// root), and is closed otherwise; every other channel gets a connection
// manager of its own.
//
// It is also the front end's boundary client: it keeps the last level of
// "AvailableMemory" and "AvailableVirtualAddressSpace" and suspends every
// connection once when the first of them rises above 3, and resumes them
// once when the last comes back to 3 or below; the front end is halted
// while either is above 3.
//
// Counted (starts at 0; the front end holds it).
class ConnectionBroker : public tranzo::CompletionHandler, public boundaryManager::IBoundaryEventHandler {
public:
    ConnectionBroker(const ConnectionBroker&) = delete;
    ConnectionBroker& operator=(const ConnectionBroker&) = delete;
    // The front end that owns the broker: its address and serving rules.
    explicit ConnectionBroker(OrkFrontEnd& frontEnd);

    // Registers with the boundary manager for the two elements.
    void init();
    // Unregisters; a second call does nothing.
    void cleanup();

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel* channel) override;
    void send_CB(void* act, int32_t code, tranzo::Channel* channel) override;
    tranzo::CompletionHandler* reference() override;
    int release() override;

    int32_t onSignalShutdown(boundaryManager::IBoundaryManager* manager) override { return 0; }
    int32_t onConfigUpdated(boundaryManager::IBoundaryManager* manager) override { return 0; }
    // 0 handled, 1 an element of another name (nothing stored), or the
    // element's negative code.
    int32_t onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) override;

    bool isHalted();
    uint64_t getRegistration();

protected:
    ~ConnectionBroker() override;

private:
    // True when the channel named itself the director and may be handed on.
    bool admitsDirector(const char* peerName, tranzo::Channel* channel);

    OrkFrontEnd& frontEnd_;
    std::recursive_mutex lock_;
    // Every client can end its own connection at will: a line at most every 10 s.
    LineRate connectionEndLines_{10000};
    // Changed under lock_, one level an event; every submission reads them without it.
    std::atomic<uint32_t> memoryLevel_{1};
    std::atomic<uint32_t> addressSpaceLevel_{1};
    uint64_t registration_ = 0;
};

// True for the director's names: "LUM" and "LUM>" followed by anything.
bool isDirectorName(const char* peerName);

}  // namespace frontend

#endif
