#ifndef PROFILE_IJEREQUESTACCEPTOR_H
#define PROFILE_IJEREQUESTACCEPTOR_H

#include "IJournalable.h"

#include <cstdint>

// The journaling manager's request queues. Each call queues the object at the
// back (true) or the front (false) and wakes the journaling worker, which
// later calls its onJournal or onRemoveJournal. 0 or a negative code with the
// thread's last error set.
class IJERequestAcceptor {
public:
    virtual ~IJERequestAcceptor() = default;

    virtual int32_t queueRequest(const Ref<IJournalable>& object, bool atBack) = 0;
    virtual int32_t requestDelete(const Ref<IJournalable>& object, bool atBack) = 0;
};

#endif
