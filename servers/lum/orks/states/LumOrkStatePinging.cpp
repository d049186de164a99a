/*
 * Ends an unanswered check of a running manager by disconnecting its link before Starting's
 * time-out handling runs; a disconnect that throws skips that handling.
 */
#include "LumOrkStatePinging.h"

#include "LumOrk.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

OrkStatePinging* OrkStatePinging::instance() { return ACE_Singleton<OrkStatePinging, ACE_Thread_Mutex>::instance(); }

int32_t OrkStatePinging::timeOut(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrkConnection> connection = ork.getConnection();
        if (connection) connection->disconnect();
        return OrkStateStarting::timeOut(ork);
    });
}
