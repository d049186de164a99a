#ifndef SERVERS_ORK_ORKLUMCONNECTOR_H
#define SERVERS_ORK_ORKLUMCONNECTOR_H

#include "servers/ork/frontend/DirectorChannelTaker.h"
#include "interfaces/director/IOrkCallBack.h"
#include "interfaces/director/IOrkRegister.h"

#include <ace/Auto_Event.h>
#include <ace/SString.h>
#include <ace/Task.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tranzo {
class Channel;
class ChannelConnector;
}  // namespace tranzo

class IOrkRegisterRespServer;
struct AdminTask;
class ARMManager;
class OrkAdminManager;
class RUDResManager;
class TepConnectionManager;
namespace frontend {
class OrkFrontEnd;
}

// The components the link serves the director's requests with and asks in
// the shutdown negotiation: the process's own ones, handed in once.
struct DirectorLinkParts {
    OrkAdminManager& admin;
    ARMManager& arms;
    frontend::OrkFrontEnd& frontEnd;
    TepConnectionManager& instanceManagers;
    RUDResManager& orchestration;
};

// One director channel with the proxy and the server on it. It is replaced
// as a whole by a re-registration, and whoever uses it (heartbeat, request
// answers, unregistration) holds it, so it ends only when its last user
// lets it go.
struct DirectorLink {
    tranzo::Channel* channel = nullptr;
    // Only the start-up connection has one.
    tranzo::ChannelConnector* connector = nullptr;
    IOrkRegisterProxy* proxy = nullptr;
    IOrkRegisterRespServer* server = nullptr;

    DirectorLink() = default;
    DirectorLink(const DirectorLink&) = delete;
    DirectorLink& operator=(const DirectorLink&) = delete;
    ~DirectorLink();
};
typedef std::shared_ptr<DirectorLink> DirectorLinkRef;

// One component asked in the first phase of the shutdown: notify agrees
// (out flag) or fails (negative), rollback undoes its agreement.
struct ShutdownParticipant {
    std::string name;
    std::function<int32_t(bool&)> notify;
    std::function<int32_t()> rollback;
};

// The ones asked, in the order: the resource managers first, then the
// front end, the connector, the orchestration client, the instance-manager
// connections and the administration manager.
struct ShutdownParticipants {
    ShutdownParticipant arms, frontEnd, connector, orchestration, instanceManagers, admin;
};

// The session manager's link to its director: it registers the manager
// (registerORKEx with its client URL), answers the director's heartbeat,
// re-registers when the director connects anew through the client
// listener, serves the director's requests (the three queries one at a
// time on its one request thread, the others on the messaging threads),
// negotiates the process's shutdown and wakes the main thread for the
// clean-up.
class OrkLumConnector : public ACE_Task<ACE_MT_SYNCH>, public frontend::DirectorChannelTaker {
public:
    OrkLumConnector(const OrkLumConnector&) = delete;
    OrkLumConnector& operator=(const OrkLumConnector&) = delete;
    // Bytes of queued queries after which queueing waits.
    static const size_t QUEUE_WATER_MARK = 104857600;

    // Made on first use, over the process's own components, and kept until the process ends.
    static OrkLumConnector* instance();

    // Keeps the director's URL and the manager id, builds the registration
    // attributes once and starts the request thread; true when it runs.
    bool init(const ACE_CString& urlToLUM, const ACE_CString& orkId);
    int open(void* flags = nullptr) override;
    int close(u_long flags = 0) override;
    // The request thread.
    int svc() override;

    // Connects to the director and registers; true when the director
    // accepted. Ends false when the director refuses, the channel breaks,
    // or no answer came within the limit (ORK_REGISTER_TIMEOUT seconds,
    // default 180).
    bool startup();
    // The URL the manager registers under: the client listen address with
    // the transport of ORK_SDK_TRANSPORT, ORK_SDK_TRANSPORT_ARG (without
    // this host's certificate and key files: tranzo::argumentForPeers) and
    // ORK_SDK_TRANSPORT_OPT; false when it cannot be built.
    bool managerUrl(ACE_CString& url);
    void notifyHeartbeatPing();
    // The director opened the channel (with a reference for this
    // connector) to the client listener: the link is replaced by one over
    // it and the manager registers again without waiting.
    int32_t reconectFromLUM(tranzo::Channel* channel);
    int32_t takeDirectorChannel(tranzo::Channel* channel) override { return reconectFromLUM(channel); }
    void notifyOrkRegisteredFailed(const ACE_CString& orkId, IVorErrorInfo* error);
    void notifyorkUnregistered(const ACE_CString& orkId);
    void destroyLumConnection();
    // The current link (empty when none).
    DirectorLinkRef currentLink();

    // The queries: queued by the messaging thread, run on the request
    // thread. Each queueing takes over the handle and texts of its record.
    void notifyGetAppInfoQueue(AdminTask* task);
    void notifyGetSessionInfoQueue(AdminTask* task);
    void notifyGetTaskInfoQueue(AdminTask* task);
    void notifyGetAppInfo(AdminTask& task);
    void notifyGetSessionInfo(AdminTask& task);
    void notifyGetTaskInfo(AdminTask& task);

    // The direct requests, answered through the current link.
    void notifyTerminateTask(const ACE_CString& user, const IOrkCallBack* callBack, const ACE_CString& clientId,
                             const ACE_CString& orkId, const ACE_CString& appName, uint32_t sessionId,
                             const std::vector<uint32_t>& taskIds, const ACE_CString& filter,
                             const ACE_CString& reason);
    // kind: 0 terminate, 1 stop, 2 resume, 3 modify.
    void notifySessionRequest(int kind, const ACE_CString& user, const IOrkCallBack* callBack,
                              const ACE_CString& clientId, const ACE_CString& orkId, const ACE_CString& appName,
                              uint32_t sessionId, const ACE_CString& query, const ACE_CString& text);
    void notifyDisableApp(const IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                          const ACE_CString& appName);
    void notifyShutdownApp(const IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                           const ACE_CString& appName);
    void notifySetLogLevel(const IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                           const ACE_CString& appName, const ACE_CString& loggerName, int32_t level);
    void notifySyncLogLevel(const ACE_CString& appName, const ACE_CString& loggerName, int32_t level);
    // restart: the answer is restartApplicationResp instead of prestartApplicationResp.
    void notifyPrestartApplication(const ACE_CString& orkId, const ACE_Message_Block* appProfile, bool restart);
    void notifyCleanupApplications(const VorMessageBlockVector& applications);

    // The shutdown negotiation. shutdown: both phases and, when every
    // participant agreed, the main thread's wake-up; 0.
    int32_t shutdown();
    bool notifyComponentsAboutShutdown();
    bool putInShutdownState();
    int32_t notifyAboutShutdown(bool& agreed);
    int32_t shutdownRollBack();
    bool isShuttingDown();
    // A signal given while nobody waits is kept for the next wait. 0.
    int32_t signalCleanUp();
    void waitForShutdown();
    // The director channel ended: while shutting down, the clean-up begins.
    void onLinkLost();
    // Ends the request thread, unregisters and lets the link go; true.
    bool cleanup();
    // Puts the stop block ahead of every waiting query, waits for the
    // thread (at most 5 s) and closes the queue, dropping what waits.
    bool cleanupSvc();

    // Replaces the participants of the negotiation (tests).
    void setParticipants(const ShutdownParticipants& participants);

private:
    explicit OrkLumConnector(const DirectorLinkParts& parts);
    ~OrkLumConnector() override;

    void enqueue(AdminTask* task);
    // Sends through the current link's server; -9 without one.
    int send(const std::function<int(IOrkRegisterClient&)>& call);
    // Registers over the link; the sender's result.
    int registerOver(const DirectorLinkRef& link, const ACE_CString& url);
    void replaceLink(const DirectorLinkRef& link);
    ShutdownParticipants defaultParticipants();

    const DirectorLinkParts m_parts;
    const int m_threadCount = 1;
    ACE_CString m_urlToLUM;
    ACE_CString m_orkId;
    VorStringVector m_attributes;
    // Guards the link, which the messaging threads and the main thread share.
    std::mutex m_linkLock;
    DirectorLinkRef m_link;
    bool m_reRegistering = false;
    bool m_cleanedUp = false;
    ACE_Auto_Event m_shutdownEvent;
    std::recursive_mutex m_lock;
    bool m_shuttingDown = false;
    ACE_Auto_Event m_svcExitEvent;
    std::mutex m_participantsLock;
    std::unique_ptr<ShutdownParticipants> m_participants;
};

#endif
