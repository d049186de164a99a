#ifndef SDK_BASE_SERVICEDRIVER_H
#define SDK_BASE_SERVICEDRIVER_H

#include "BaseObjectRoot.h"
#include "BaseServiceContext.h"
#include "BaseSessionContext.h"
#include "BaseTaskContext.h"
#include "IServiceDriver.h"
#include "ServiceContainerCalls.h"
#include "ServiceWorker.h"
#include "TepHandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class ACE_Message_Block;

namespace si {
class BasicServiceRequest;
class InterruptServiceRequest;
}  // namespace si

namespace kelo {

// The process's one service driver, made on first use (instance) and never
// destroyed: it keeps a reference of its own. It connects to the instance
// manager, registers, hands each request to the container on its worker
// thread with the three contexts, and answers. The thread inside run reads
// the requests and serves interrupts at once; run and runContainer return
// only once the worker has ended, so no container call outlives them.
class ServiceDriver : public BaseObjectRoot, public IServiceDriver2 {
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
    int32_t enqueueRequest(uint16_t opCode, si::BasicServiceRequest* request);
    // After a Deregister was queued: waits at most 60 ms for the worker, then ends the reading loop.
    void afterDeregister();
    // Writes one marshalled message; 0 or -1.
    int32_t send(const ACE_Message_Block* message, bool registration);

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

    std::string siId_;
    uint32_t port_ = 0;
    std::mutex runLock_;
    std::mutex runningLock_;
    bool running_ = false;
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
