#ifndef SERVERS_ORK_FRONTEND_ORKFRONTEND_H
#define SERVERS_ORK_FRONTEND_ORKFRONTEND_H

#include "servers/ork/frontend/ConnectionBroker.h"
#include "base/Referable.h"
#include "servers/ork/frontend/ServingRules.h"

#include <ace/SString.h>

#include <cstdint>
#include <mutex>

namespace tranzo {
class ChannelAcceptor;
class IODriver;
}  // namespace tranzo

namespace frontend {

// The session manager's entry point for clients: the client listener, named
// by the host name in the handshake, whose accepted channels go to the
// connection broker; the rules of whom to serve; and the guids of
// connections and sessions.
//
// Calling order (main thread): setRules, init, startup; at the end cleanup.
// notifyAboutShutdown and shutdownRollBack come from the shutdown
// coordination; getListenAddr from anywhere.
class OrkFrontEnd {
public:
    OrkFrontEnd(const OrkFrontEnd&) = delete;
    OrkFrontEnd& operator=(const OrkFrontEnd&) = delete;
    // Made on first use, on the main thread, and kept until the process ends.
    static OrkFrontEnd* instance();

    void setRules(const ServingRules& rules);
    ServingRules rules();

    // Makes the listener for portToListen (a messaging URL or a bare driver
    // address; empty: the driver's any-address) on the process's messaging
    // driver (null when it could not be loaded: the listener will not
    // start) and registers the broker with the boundary manager and the
    // listener.
    void init(const ACE_CString& portToListen, tranzo::IODriver* io);
    // Starts accepting; throws 0x89007929 (after its ERROR line and event
    // 31017) when the listener does not start.
    void startup();
    // The listener's address while accepting; otherwise the last one it had
    // (empty before the first start).
    ACE_CString getListenAddr();
    // Stops accepting (existing connections stay): 0; ready is true.
    int32_t notifyAboutShutdown(bool& ready);
    // Accepts again on the same address: 0, also when that fails.
    int32_t shutdownRollBack();
    // Stops and destroys the listener and unregisters the broker; a second
    // call does nothing.
    void cleanup();
    // Logs every connection.
    void dump();

    Ref<ConnectionBroker> getBroker() const { return broker_; }
    bool isStarted();

    // A new guid: a 36-character UUID text.
    static ACE_CString newGuid();
    // Tests replace the guid maker; null restores the UUID maker.
    static void setGuidMaker(ACE_CString (*maker)());

private:
    OrkFrontEnd();

    int32_t startAccepting();
    void reopenListener();
    void destroyListener();

    Ref<ConnectionBroker> broker_;
    tranzo::IODriver* io_ = nullptr;
    tranzo::ChannelAcceptor* listener_ = nullptr;
    ACE_CString listenUrl_;
    ACE_CString listenAddress_;
    bool started_ = false;
    // The listener accepted and was stopped: the driver cannot restart it.
    bool stopped_ = false;
    ServingRules rules_;
    std::mutex rulesLock_;
    std::recursive_mutex lock_;
};

}  // namespace frontend

#endif
