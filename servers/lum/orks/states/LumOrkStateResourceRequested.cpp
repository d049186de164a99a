/*
 * Waits for the grant of a slot and passes the handle on: forward to Resource Allocated when it
 * comes, back to Resource Not Requested when the time runs out.
 */
#include "LumOrkStateResourceRequested.h"

#include "LumOrk.h"
#include "LumOrkStateResourceAllocated.h"
#include "LumOrkStateResourceNotRequested.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

OrkStateResourceRequested* OrkStateResourceRequested::instance() {
    return ACE_Singleton<OrkStateResourceRequested, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateResourceRequested::getTimeout(Ork& ork) { return startUpTimeout(ork); }

int32_t OrkStateResourceRequested::timeOut(Ork& ork) { return OrkStateResourceRequested::release(ork); }

int32_t OrkStateResourceRequested::allocate(Ork& ork, Ref<IXrmRes> resource) {
    return VOR_GUARDED([&]() -> int32_t {
        // Stored before the state changes, because Resource Allocated reads the slot from the
        // handle.
        ork.setResource(resource);
        if (resource) ork.changeState(OrkStateResourceAllocated::instance());
        return 0;
    });
}

int32_t OrkStateResourceRequested::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        ork.setResource(Ref<IXrmRes>());
        // Must precede _release, which calls the current state's release and would otherwise come
        // straight back here.
        ork.changeState(OrkStateResourceNotRequested::instance());
        lumstate::ignoreResult(ork._release());
        return 0;
    });
}
