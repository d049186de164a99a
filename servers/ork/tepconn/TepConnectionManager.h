#ifndef SERVERS_ORK_TEPCONNECTIONMANAGER_H
#define SERVERS_ORK_TEPCONNECTIONMANAGER_H

#include "messaging/core/CompletionHandler.h"
#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/IVorTep.h"
#include "servers/ork/tepconn/TepLogLevelBook.h"
#include "resource/IXrmRes.h"

#include <ace/SString.h>

#include <pthread.h>

#include <cstdint>
#include <map>

namespace tranzo {
class ChannelAcceptor;
class IODriver;
}  // namespace tranzo

// The session manager's single listener for its instance managers, and the
// table of the instance managers it expects: one connection object per
// leased slot, registered under the instance-manager id that the instance
// manager announces in its handshake when it connects back. A connection is
// handed to the matching object; one for no registered id is left alone.
//
// The listener follows the rule of the stack's internal links: from this
// host only connections of this process's own user (or root), from another
// host only the stack's hosts; its driver is the internal links' (plain TCP,
// or mutual TLS when set: tranzo::newInternalLinkDriver).
//
// Operations with an int32_t result return 0 or a negative code with the
// error as the thread's last error.
class TepConnectionManager : public tranzo::CompletionHandler {
public:
    TepConnectionManager(const TepConnectionManager&) = delete;
    TepConnectionManager& operator=(const TepConnectionManager&) = delete;
    // Made on first use and kept until the process ends.
    static TepConnectionManager* instance();

    // Makes the manager's own IO driver (the internal links') and keeps the
    // URL to listen on; true.
    bool init(const ACE_CString& listenUrl);
    // Starts listening under this host's name; false when it cannot.
    bool startup();
    // The address instance managers connect to; empty before startup.
    ACE_CString getListenUrl();
    // Stops listening and lets the driver go; registered objects stay. true.
    bool clean();
    // The shutdown coordination: the manager never objects (agreed is set), 0.
    int32_t notifyAboutShutdown(bool& agreed);
    int32_t shutdownRollBack();

    // A new connection object for the slot under the id, replacing an earlier
    // one. An empty id raises 0x890084d4; 0x89007d19 without a resource
    // manager, 0x89007d1b without a slot.
    int32_t registerResource(const Ref<IARM>& arm, const ACE_CString& tepId, const Ref<IXrmRes>& resource);
    // Asks the registered object to clean up; it leaves the table once its
    // deregistration has gone out. 0 for an id that is not registered;
    // 0x890084d4 for an empty id; the object's clean-up result otherwise.
    int32_t unRegisterResource(const ACE_CString& tepId);
    // The same for an object (raises 0x890084d1 for none); the table is not consulted.
    int32_t unRegisterResource(const Ref<IVorTep>& tep);
    // Takes the object's entry out of the table (raises 0x890084d1 for
    // none). The table's reference is dropped after the table's lock is
    // released, so the object's destructor runs without it.
    void removeResource(const Ref<IVorTep>& tep);
    // The object registered under the id; none when the table lacks it.
    Ref<IVorTep> find(const ACE_CString& tepId);

    // The levels remembered for each application's instance managers.
    TepLogLevelBook& logLevels() { return m_logLevels; }

    // The acceptor's channels; the other slots are not used.
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel* channel) override;
    void send_CB(void* act, int32_t code, tranzo::Channel* channel) override;
    // Process-lived: never counted.
    tranzo::CompletionHandler* reference() override;
    int release() override;

private:
    // With the keep-alive set, a timer that has every connection object send
    // its keep-alive or give its instance manager up (TepKeepAlive.cpp).
    void startKeepAlive();
    void sendKeepAlives(int seconds);

    TepConnectionManager();
    ~TepConnectionManager() override;

    ACE_CString m_urlTepListen;
    tranzo::ChannelAcceptor* m_acceptor = nullptr;
    std::map<ACE_CString, Ref<IVorTep>> m_registeredSResMap;
    pthread_rwlock_t m_mapLock;
    bool m_initialized = false;
    tranzo::IODriver* m_ioDriver = nullptr;
    // What getListenUrl answered last.
    ACE_CString m_listenUrl;
    TepLogLevelBook m_logLevels;
};

#endif
