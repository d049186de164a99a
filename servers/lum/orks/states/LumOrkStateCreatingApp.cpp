/*
 * Overrides the parts of Running that rely on an accepted profile: connects are queued and the
 * link is hidden until profileAccepted arrives.
 */
#include "LumOrkStateCreatingApp.h"

#include "LumOrk.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

OrkStateCreatingApp* OrkStateCreatingApp::instance() {
    return ACE_Singleton<OrkStateCreatingApp, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateCreatingApp::profileAccepted(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        // Running has to be current before the replies go out, so that a later connect is answered
        // at once instead of queued.
        ork.changeState(OrkStateRunning::instance());
        ork.replyPendingConnects(nullptr);
        return 0;
    });
}

int32_t OrkStateCreatingApp::getTimeout(Ork& ork) { return startUpTimeout(ork); }

int32_t OrkStateCreatingApp::timeOut(Ork& ork) { return restart(ork, false); }

int32_t OrkStateCreatingApp::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return OrkState::request(ork, context);
}

Ref<IOrkConnection> OrkStateCreatingApp::getOrkConnection(Ork&) { return Ref<IOrkConnection>(); }
