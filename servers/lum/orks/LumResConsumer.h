#ifndef SERVERS_LUM_LUMRESCONSUMER_H
#define SERVERS_LUM_LUMRESCONSUMER_H

#include "servers/lum/contracts/IApplication.h"
#include "resource/IResourceConsumer.h"

// The director's resource consumer of one application: grants and reclaims
// of the orchestration layer become events of the application's handle,
// looked up at every callback (the consumer never holds the handle).
// Called on the resource manager's callback threads.
class ResConsumer : public IResourceConsumer {
public:
    explicit ResConsumer(Ref<IApplication> application);

    // Allocate the slot on the handle, then start the manager on it; 0
    // without an application or handle.
    int32_t onResource(Ref<IXrmRes> resource) override;
    // Nothing: the reference is dropped. 0.
    int32_t onReclaimForce(Ref<IXrmRes> resource) override;
    // The handle's realloc (keep the slot when releaseOnReclam is set,
    // keepRunning, gracePeriod as the shut-down cap); the host list is not
    // used. 0.
    int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                              int releaseOnReclam) override;

private:
    Ref<IOrk> handle();

    Ref<IApplication> application_;
};

#endif
