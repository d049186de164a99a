#ifndef SDK_BASE_SERVICEDRIVER_H
#define SDK_BASE_SERVICEDRIVER_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/driver/BaseServiceContext.h"
#include "SDK/base/driver/BaseSessionContext.h"
#include "SDK/base/driver/BaseTaskContext.h"
#include "SDK/base/driver/IServiceDriver.h"
#include "SDK/base/driver/ServiceContainerCalls.h"
#include "SDK/base/driver/ServiceWorker.h"
#include "SDK/base/driver/TepHandler.h"

#include <ace/Manual_Event.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ACE_Message_Block;
class SerlPme;

namespace si {
class BasicServiceRequest;
class CdrHeader;
class ICdrAble;
class InterruptServiceRequest;
}  // namespace si

namespace kelo {

// The process's one service driver, made on first use (instance) and never
// destroyed: it keeps a reference of its own. It connects to the instance
// manager, registers, hands each request to the container on its worker
// thread with the three contexts, and answers. The thread inside run reads
// the requests and serves interrupts at once; run and runContainer return
// only once the worker has ended, so no container call outlives them.
// Started with KELO_SERVICE_EVENT_REPLAY_LOG naming a log, it connects to
// nothing: run plays the recorded requests through the same decoding and
// worker, and the answers only wake the replay for its next request.
//
// Where each topic's code lives: ServiceDriver.cpp (its life, the live loop,
// registration, the worker's queue and the sends), ServiceDriverRequests.cpp
// (serving each request and the interrupt), ServiceDriverReplay.cpp (replay).
class ServiceDriver : public BaseObjectRoot, public IServiceDriver2, public si::RequestSink {
public:
    static ServiceDriver* instance();

    int32_t QueryInterface(const char* iid, void** out) override;
    int32_t initialize(int32_t reserved) override;
    int32_t runContainer(IServiceContainer* container, void* stackAddress, uint32_t stackSize) override;
    int32_t run(IVersionedServiceContainer* container, void* stackAddress, uint32_t stackSize) override;
    int32_t stop() override;

    // Takes the request: an interrupt is served at once on the calling
    // thread, anything else queued for the worker. 0, or -1 when it could
    // not be queued (the request is then freed).
    int32_t enqueueRequest(uint16_t opCode, si::BasicServiceRequest* request) override;
    // After a Deregister was queued: waits at most 60 ms for the worker, then ends the reading loop.
    void afterDeregister() override;
    // Writes one message under the code; 0 or -1. In replay mode nothing is
    // written: the registration answers 0, any other message wakes the
    // replay (0, or 0x890088d0 when the event fails).
    int32_t send(const si::ICdrAble& message, uint16_t opCode, bool registration);

    BaseServiceContext& serviceContext() { return serviceContext_; }
    BaseSessionContext& sessionContext() { return sessionContext_; }
    BaseTaskContext& taskContext() { return taskContext_; }

private:
    ServiceDriver();

    int32_t runWith(const ServiceContainerCalls& container, void* stackAddress, uint32_t stackSize);
    void startContainer();
    void registerWithManager();
    void startWorker(void* stackAddress, uint32_t stackSize);
    int32_t liveLoop();
    bool isRunning();
    void setRunning(bool running);

    // The worker's side (ServiceDriverRequests.cpp).
    bool serveRequest(uint32_t opCode, si::BasicServiceRequest* request);
    void handleRequest(uint32_t opCode, si::BasicServiceRequest& request);
    void serveInterrupt(const si::InterruptServiceRequest& request);
    void answer(uint16_t opCode, int32_t result, ACE_Message_Block* output, uint32_t updateSeqNum);

    // Replay mode (ServiceDriverReplay.cpp).
    void readReplayLogName();
    int32_t replayLoop();
    int32_t playLog();
    // Reads the message of a record and dispatches it: true when it was
    // queued or served; false (the replay ends with -1) when its header or
    // body does not decode or its opCode is no request.
    bool replayMessage(uint16_t& opCode);
    int32_t dispatchReplayed(const si::CdrHeader& header, ACE_Message_Block* body);
    // The opCode of the record header at the current position: false at
    // the end of the log.
    bool readRecordHeader(uint32_t& opCode);
    void waitForAnswer();

    bool replay_ = false;
    std::string replayLogName_;
    ACE_Manual_Event replayEvent_{0};
    std::unique_ptr<SerlPme> replayLog_;
    uint64_t replayOffset_ = 0;

    std::string siId_;
    uint32_t port_ = 0;
    std::mutex runLock_;
    // Read by the reading loop before every request.
    std::atomic<bool> running_{false};
    std::atomic<bool> loopEnded_{false};
    std::atomic<bool> haveContainer_{false};
    std::atomic<bool> deregisterQueued_{false};
    ServiceContainerCalls container_;
    BaseServiceContext serviceContext_;
    BaseSessionContext sessionContext_;
    BaseTaskContext taskContext_;
    si::TepHandler handler_;
    ServiceWorker worker_;
};

}  // namespace kelo

#endif
