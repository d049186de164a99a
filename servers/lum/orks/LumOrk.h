#ifndef SERVERS_LUM_LUMORK_H
#define SERVERS_LUM_LUMORK_H

#include "servers/lum/contracts/IApplication.h"
#include "servers/lum/contracts/IOrk.h"
#include "servers/lum/orks/IOrkGoneCallBack.h"
#include "servers/lum/orks/LumXmlOrkSection.h"

#include <ace/Recursive_Thread_Mutex.h>

#include <atomic>
#include <mutex>
#include <functional>
#include <vector>

class OrkState;

// The director's handle of one application's session manager: its ids, the
// leased slot, the link to the registered manager, the client connects that
// wait for it, the state timer and four flags. Each event is logged at DEBUG
// and handed, under the handle's state lock, to the current lifecycle state
// (LumOrkState.h), which decides what it means.
//
// Locks: the state lock (recursive) serialises the state machine and comes
// before the flags lock (ork id, application name, workloadPending) and the
// pending lock (slot, link, waiting connects); nothing is called while the
// pending lock is held. The flags are atomic.
//
// State timer: one one-shot timer per state entry, on the periodic timer
// service. The registered callback holds a counted reference to the handle,
// so the handle outlives its timer and a callback never runs on a deleted
// handle; a timer of a state entry already left does nothing.
class Ork : public IOrk {
public:
    // Makes the link to a manager that registered (the registration server,
    // ork id, manager URL, interface version, attribute list).
    typedef std::function<Ref<IOrkConnection>(IOrkRegisterServer*, const ACE_CString&, const ACE_CString&, int32_t,
                                              const VorStringVector&)>
        ConnectionFactory;
    // Replaces the factory of every handle (tests); returns the one before.
    static ConnectionFactory setConnectionFactory(ConnectionFactory factory);

    // A new ork id, the application's consumer id and flags, Consumer Not
    // Registered, no timer. callback (the registry) may be null; not owned.
    Ork(Ref<IApplication> application, const ACE_CString& registrationUrl, IOrkGoneCallBack* callback);
    ~Ork() override;
    Ork(const Ork&) = delete;
    Ork& operator=(const Ork&) = delete;

    int32_t disableApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) override;
    int32_t shutdownApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) override;
    // Clears preStart, workloadPending and consumerWanted, then release.
    int32_t unregisterConsumer() override;
    // Refuses a consumer another handle holds (0xC80061CF when that one has a
    // manager link, else 0xC80061CC); then the state's registerConsumer, and
    // the application's flags are read again.
    int32_t registerConsumer() override;
    int32_t realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) override;
    Ref<IOrkConnection> getOrkConnection() override;
    int32_t request(Ref<ISdkConnectionContext> context) override;
    // Marks the slot reusable, then hands it to the state.
    int32_t allocate(Ref<IXrmRes>& resource) override;
    int32_t provision() override;
    int32_t run(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                const VorStringVector& attributes) override;
    int32_t restart() override;
    // Answers every waiting connect with 0xC80061CE (application name), then
    // the state's release.
    int32_t release() override;
    int32_t unregister() override;
    // After a director restart: workloadPending, Resource Requested, and the
    // slot found again is granted.
    int32_t recover(Ref<IXrmRes> resource) override;
    // Takes the persisted ork id and enters Starting (no slot leased).
    int32_t restore(const ACE_CString& orkId) override;
    ACE_CString getName() override;
    // The manager's pid; 0 when the state exposes no link.
    int32_t getOrkPid(int32_t& pid) override;
    // The getters below leave the argument alone when no link is exposed.
    int32_t getOrkUrl(ACE_CString& url) override;
    int32_t getAppName(ACE_CString& name) override;
    int32_t getOrkId(ACE_CString& orkId) override;
    int32_t getOrkStartTime(int32_t& startTime) override;
    int32_t getOrkVersion(int32_t& version) override;
    int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) override;
    bool isConsumerRegistered() override;
    int32_t profileAccepted() override;
    int32_t shutdownRefused() override;
    bool isWorkloadPending() override;
    bool holdsSlot() override { return static_cast<bool>(getResource()); }
    void noteSessionReport(const SessionReport& report) override;
    SessionReport sessionReport() override;
    ACE_CString stateName() override;
    bool isEnding() override;

    // The cap on the shut-down time-out in seconds; -1 for none.
    void setShutdownTimeoutOverride(int32_t seconds);
    int32_t getShutdownTimeoutOverride();
    // The profile's shut-down time-out, capped by the override. Raises when
    // the profile's ork section cannot be read.
    int32_t getShutdownTimeout();

    // For the states, which call them with the state lock held.
    // Logs the change, stops the timer, enters the state and starts its timer.
    void changeState(OrkState* state);
    OrkState* getState();
    // The current state's release (DEBUG "Ork::_release").
    int32_t _release();
    // The ork section parsed afresh from the application's profile. Raises.
    XmlOrkSection getOrkSection();
    // A new link from the factory replaces the handle's link.
    void setConnection(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                       const VorStringVector& attributes);
    // Answers every waiting connect once, in arrival order, outside the
    // pending lock: with the error, or without one with the manager's URL
    // (empty when no link is exposed). A failing answer does not stop the
    // others.
    void replyPendingConnects(const IVorErrorInfo* error);
    // Appends a waiting connect; false when the pending lock cannot be taken.
    bool addPendingConnect(Ref<ISdkConnectionContext> context);
    size_t pendingConnectCount();
    Ref<IApplication> getApplication() { return application_; }
    const ACE_CString& getRegistrationUrl() const { return registrationUrl_; }
    Ref<IXrmRes> getResource();
    void setResource(Ref<IXrmRes> resource);
    // The handle's link, whether the state exposes it or not.
    Ref<IOrkConnection> getConnection();
    bool isPreStart() const { return preStart_; }
    void setPreStart(bool value) { preStart_ = value; }
    void setWorkloadPending(bool value) { workloadPending_ = value; }
    bool isConsumerWanted() const { return consumerWanted_; }
    void setConsumerWanted(bool value) { consumerWanted_ = value; }
    bool isResourceReusable() const { return resourceReusable_; }
    void setResourceReusable(bool value) { resourceReusable_ = value; }
    // "ORK(<ork id>) for consumer: <consumer id>", the subject of log lines.
    ACE_CString describe();

    // The state timer. startTimer below 1 second does nothing; stopTimer
    // without a timer does nothing.
    void startTimer(int32_t seconds);
    void stopTimer();
    long getTimerId();
    // The timer of the state's current entry expired: WARN twice, the state's
    // timeOut, the registry told (orkGone), every waiting connect answered
    // with 0xC80061CA (consumer, seconds, reason) outside the state lock;
    // that error is the result. The reason is empty but in Resource
    // Requested, where it names the session-manager slots and their holders
    // (a third WARN line says it too). Nothing at all (0) when the state is
    // not current.
    int32_t stateTimeOut(OrkState* state);
    // The same for the timer of one entry of the state (entries are counted
    // from 1): an entry already left does nothing.
    int32_t stateTimeOut(OrkState* state, uint64_t entry);
    uint64_t getStateEntry();

private:
    // Why no session-manager slot came: the slots held and by which
    // applications (the registry's answer), or that none was granted.
    ACE_CString slotWaitReason();
    // DEBUG "<operation>: ORK(<id>) for consumer: <consumer> : <<operation>> in <<state>>".
    void logEvent(const char* operation);
    ACE_CString orkIdCopy();
    // Refuses a consumer held by another handle.
    void checkConsumerFree();

    std::atomic<OrkState*> state_;
    uint64_t stateEntry_ = 0;
    std::mutex reportLock_;
    SessionReport report_;
    ACE_CString orkId_;
    const ACE_CString consumerId_;
    const ACE_CString registrationUrl_;
    Ref<IApplication> application_;
    IOrkGoneCallBack* callback_;
    XmlOrkSection section_;
    Ref<IXrmRes> resource_;
    Ref<IOrkConnection> connection_;
    std::vector<Ref<ISdkConnectionContext>> pendingConnects_;
    std::atomic<bool> preStart_;
    std::atomic<bool> workloadPending_;
    std::atomic<bool> resourceReusable_{false};
    std::atomic<bool> consumerWanted_{false};
    long timerId_ = -1;
    std::atomic<int32_t> shutdownTimeoutOverride_{-1};
    ACE_Recursive_Thread_Mutex stateLock_;
    ACE_Recursive_Thread_Mutex flagsLock_;
    ACE_Recursive_Thread_Mutex pendingLock_;
};

#endif
