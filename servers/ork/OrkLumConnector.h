#ifndef SERVERS_ORK_ORKLUMCONNECTOR_H
#define SERVERS_ORK_ORKLUMCONNECTOR_H

#include <ace/Auto_Event.h>
#include <ace/SString.h>

#include <cstdint>

namespace tranzo {
class Channel;
}

// The session manager's link to its director, and the event on which the
// main thread waits for the shutdown. This form has the shutdown event only:
// registration, the director's requests and the shutdown negotiation come
// with the director connector, so startup answers false (a process started
// by a director cannot register yet) and shutdown signals the clean-up at
// once.
class OrkLumConnector {
public:
    // Made on first use and kept until the process ends.
    static OrkLumConnector* instance();

    // Keeps the director's URL and the manager id.
    bool init(const ACE_CString& urlToLUM, const ACE_CString& orkId);
    // True when registered with the director.
    bool startup();
    // Starts the orderly shutdown: 0.
    int32_t shutdown();
    // Wakes the main thread in waitForShutdown; a signal given while nobody
    // waits is kept for the next wait. 0.
    int32_t signalCleanUp();
    void waitForShutdown();
    // A channel the director opened to the client listener, with a
    // reference for this connector: released, as there is nothing to
    // register over it yet. 0.
    int32_t reconectFromLUM(tranzo::Channel* channel);
    bool cleanup();

private:
    OrkLumConnector() = default;

    ACE_CString urlToLUM_;
    ACE_CString orkId_;
    ACE_Auto_Event shutdownEvent_;
};

#endif
