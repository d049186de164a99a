#ifndef SERVERS_ORK_TESTS_QUIETARM_H
#define SERVERS_ORK_TESTS_QUIETARM_H

#include "IARM.h"

// The resource manager's start-up, leasing and figures answered with
// nothing, for doubles that stand in for its session and instance-manager work.
class QuietARM : public IARM {
public:
    int32_t onResource(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimForce(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimResource(const std::vector<ACE_CString>&, int, bool, int) override { return 0; }
    int32_t getAllSession(std::vector<Ref<ISSN>>&) override { return 0; }
    void init() override {}
    int32_t applicationShutdown() override { return 0; }
    int32_t applicationDisabled() override { return 0; }
    void dump(int32_t) override {}
    uint32_t getNumOpen() override { return 0; }
    uint32_t getNumClosed() override { return 0; }
    uint32_t getNumTerminatedBySystem() override { return 0; }
    uint32_t getNumTerminatedByUser() override { return 0; }
    uint32_t getNumTotal() override { return 0; }
    using IARM::createSession;
    int32_t createSession(uint64_t, const ACE_Message_Block*, Ref<ISSNRecoveryView>&) override { return -1; }
    int32_t createSession(const Ref<ISSNRecoveryView>&) override { return -1; }
    bool isReadyToExpire() override { return true; }
};

#endif
