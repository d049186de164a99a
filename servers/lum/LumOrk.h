#ifndef SERVERS_LUM_LUMORK_H
#define SERVERS_LUM_LUMORK_H

#include "IApplication.h"
#include "IOrk.h"
#include "IOrkGoneCallBack.h"

#include <mutex>
#include <vector>

// The director's handle of one application's session manager. (Stand-in:
// it keeps its ids, its application and the client connects that wait for
// the manager, and logs every event; the lifecycle states that lease a slot,
// start the manager and answer the waiting clients come with the handle's
// own issue, which replaces this inside.)
class Ork : public IOrk {
public:
    // A new ork id; callback (the registry) may be null and is not owned.
    Ork(Ref<IApplication> application, const ACE_CString& registrationUrl, IOrkGoneCallBack* callback);

    int32_t disableApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) override;
    int32_t shutdownApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) override;
    int32_t unregisterConsumer() override;
    int32_t registerConsumer() override;
    int32_t realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) override;
    Ref<IOrkConnection> getOrkConnection() override;
    // Keeps the context waiting (no manager can start yet).
    int32_t request(Ref<ISdkConnectionContext> context) override;
    int32_t allocate(Ref<IXrmRes>& resource) override;
    int32_t provision() override;
    int32_t run(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                const VorStringVector& attributes) override;
    int32_t restart() override;
    int32_t release() override;
    int32_t unregister() override;
    int32_t recover(Ref<IXrmRes> resource) override;
    int32_t restore(const ACE_CString& orkId) override;
    ACE_CString getName() override;
    int32_t getOrkPid(int32_t& pid) override;
    int32_t getOrkUrl(ACE_CString& url) override;
    int32_t getAppName(ACE_CString& name) override;
    int32_t getOrkId(ACE_CString& orkId) override;
    int32_t getOrkStartTime(int32_t& startTime) override;
    int32_t getOrkVersion(int32_t& version) override;
    int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) override;
    bool isConsumerRegistered() override;
    int32_t profileAccepted() override;
    bool isWorkloadPending() override;

    size_t pendingConnectCount();

private:
    // DEBUG "<operation>: ORK(<id>) for consumer: <consumer> : <operation>".
    int32_t logEvent(const char* operation);

    ACE_CString orkId_;
    const ACE_CString consumerId_;
    const ACE_CString registrationUrl_;
    Ref<IApplication> application_;
    IOrkGoneCallBack* callback_;
    std::recursive_mutex lock_;
    std::vector<Ref<ISdkConnectionContext>> pendingConnects_;
};

#endif
