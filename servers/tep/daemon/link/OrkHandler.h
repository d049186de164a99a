#ifndef SERVERS_TEP_DAEMON_ORKHANDLER_H
#define SERVERS_TEP_DAEMON_ORKHANDLER_H

#include "servers/tep/daemon/registry/GroupResult.h"
#include "servers/tep/daemon/registry/IManagerLink.h"
#include "base/VorErrorInfo.h"
#include "messaging/wire/TaskRecords.h"
#include "messaging/wire/VorActionsInfo.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/Auto_Event.h>
#include <ace/SString.h>

#include <cstdint>

class ITepSessionRespProxy;

namespace tranzo {
class Channel;
class ChannelConnector;
class Stub;
}  // namespace tranzo

// The instance manager's one link to its session manager. init connects,
// serves ITepSession (the ITepSessionServer) and opens the ITepSessionResp
// sender on the same channel, named with the instance-manager id, then sends
// Register without waiting for an answer. From then on every broker result
// goes back as the result call of its kind, one at a time under the link's
// lock (broker threads send at once). While unconnected results are
// dropped. The link never reconnects: a failed call either way shuts the
// instance manager down (ITepRespClient, ITepSessionServer).
//
// The operations are virtual so that tests and benchmarks can take the
// results themselves (ServiceManager::setOrkHandler).
namespace tep {

class CommandResp;
class ServiceManager;
class ITepRespClient;
class ITepSessionServer;

class OrkHandler : public IManagerLink {
public:
    // How long connect waits for the session manager, in seconds.
    static const int32_t CONNECT_WAIT_SECONDS = 180;

    // manager: where the session manager's requests go; it outlives the link.
    explicit OrkHandler(ServiceManager& manager);
    ~OrkHandler() override;
    OrkHandler(const OrkHandler&) = delete;
    OrkHandler& operator=(const OrkHandler&) = delete;

    // 0, or a negative code (logged) with nothing left open.
    int32_t init(const ACE_CString& id, const ACE_CString& url) override;
    // Connects the channel and the sender's proxy within the connect wait;
    // 0, or a negative code with the channel, connector and proxy destroyed.
    virtual int32_t connect();
    // Closes everything the link opened; 0. Results are dropped afterwards.
    int32_t disconnect() override;
    // Sends the result call of the result's kind with the error (null or
    // code 0 for success; a failure without a name is named "[<host>]"). 0 when sent
    // or dropped; -1 when the lock cannot be taken; otherwise the logged code
    // of a failed send or of a kind the link does not send.
    int32_t handleSiResponse(CommandResp& result, IVorErrorInfo* error) override;
    // Sends a group's allocation results; 0 (a failure is only logged), -1
    // when the lock cannot be taken.
    int32_t GroupAllocateServiceResult(IVorErrorInfo* error, const GroupResultList* results,
                                       const VorActionsInfo* actions) override;

    // The connect wait for tests (seconds, set before init).
    void setConnectWait(int32_t seconds) { connectWait_ = seconds; }
    // The answer sender while connected (null otherwise), for tests that put
    // a proxy of their own in front of it.
    ITepRespClient* getResultClient() const { return resultClient_; }

private:
    int32_t sendResult(CommandResp& result, IVorErrorInfo& error);
    int32_t sendTaskResult(CommandResp& result, IVorErrorInfo& error, const VorActionsInfo& actions);
    void tearDownConnect();

    ServiceManager& manager_;
    ACE_Auto_Event connectEvent_;
    bool connected_ = false;
    tranzo::Channel* channel_ = nullptr;
    tranzo::ChannelConnector* connector_ = nullptr;
    ITepSessionRespProxy* proxy_ = nullptr;
    int32_t connectWait_ = CONNECT_WAIT_SECONDS;
    tranzo::Stub* stub_ = nullptr;
    ITepRespClient* resultClient_ = nullptr;
    ITepSessionServer* server_ = nullptr;
    ACE_CString id_;
    ACE_CString url_;
    // Taken by every task's result: in line while nobody waits.
    tranzo::RecursiveFutexMutex lock_;
    // Under lock_: the output list of the task result being sent.
    TaskOutputVector taskOutputs_;
    // Under lock_: the error every successful result is sent with (code 0;
    // only a failure's error is named), made once rather than per result.
    VorErrorInfo success_;
};

}  // namespace tep

#endif
