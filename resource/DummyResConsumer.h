#ifndef RESOURCE_DUMMYRESCONSUMER_H
#define RESOURCE_DUMMYRESCONSUMER_H

#include "resource/IResourceConsumer.h"

// A consumer that ignores every callback and answers 0: registered only to
// keep the process's orchestration connection open.
class DummyResConsumer : public IResourceConsumer {
public:
    int32_t onResource(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimForce(Ref<IXrmRes>) override { return 0; }
    int32_t onReclaimResource(const std::vector<ACE_CString>&, int, bool, int) override { return 0; }
};

#endif
