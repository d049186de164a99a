/*
 * Decides what a handle without a slot does next: ask for one, unregister its consumer, or wait.
 * The preStart, workloadPending and consumerWanted flags of the handle drive both the length of
 * the timer and the action at its end. States that give up a slot come here and then call the
 * handle's _release, which ends in this release.
 */
#include "LumOrkStateResourceNotRequested.h"

#include "LumOrk.h"
#include "LumOrkStateConsumerNotRegistered.h"
#include "LumOrkStateResourceRequested.h"
#include "LumRudConnector.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>
#include <log4cxx/logger.h>

#include <memory>

namespace {
log4cxx::LoggerPtr lumOrkStateResourceNotRequestedLogger() {
    // The function-local static is set up on the first call, and C++ makes that initialization
    // thread-safe.
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.OrkStateResourceNotRequested");
    return instance;
}
}  // namespace

OrkStateResourceNotRequested* OrkStateResourceNotRequested::instance() {
    return ACE_Singleton<OrkStateResourceNotRequested, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateResourceNotRequested::getTimeout(Ork& ork) {
    // A pending start outranks an unwanted consumer. With time-outs of 60 and 300 seconds, a
    // pending workload gives 60 whether or not the consumer is wanted, an unwanted consumer alone
    // gives 300, and a wanted one gives 0, no timer.
    if (ork.isPreStart() || ork.isWorkloadPending()) return startUpTimeout(ork);
    if (!ork.isConsumerWanted()) return shutDownTimeout(ork);
    return 0;
}

int32_t OrkStateResourceNotRequested::timeOut(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString orkId;
        ork.getOrkId(orkId);
        const char* scope = "OrkStateResourceNotRequested::timeOut";
        // The same test as in getTimeout, so the action matches the reason the timer was set for.
        if (ork.isPreStart() || ork.isWorkloadPending()) {
            LOG4CXX_DEBUG(lumOrkStateResourceNotRequestedLogger(), scope << ": " << "ORK(" << orkId.c_str() << ") Try again to prestart ORK");
            lumstate::ignoreResult(ork.request(Ref<ISdkConnectionContext>()));
        } else {
            LOG4CXX_DEBUG(lumOrkStateResourceNotRequestedLogger(), scope << ": " << "ORK(" << orkId.c_str() << ") Try again to unregister consumer "
                                          << ork.getName().c_str());
            lumstate::ignoreResult(OrkStateResourceNotRequested::release(ork));
        }
        return 0;
    });
}

int32_t OrkStateResourceNotRequested::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        // A client that cannot be queued does not stop the request for a slot.
        lumstate::ignoreResult(OrkState::request(ork, context));
        const int32_t requested = VOR_GUARDED([&]() -> int32_t {
            const XmlOrkSection section = ork.getOrkSection();
            RudConnector::requestResource(ork.getName(), section.getResReq(), section.getResourceGroupName());
            ork.changeState(OrkStateResourceRequested::instance());
            return 0;
        });
        if (requested >= 0) return 0;
        // Kept aside while the state is entered again; the waiting clients borrow it, and the
        // rethrow then takes it over.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        // Entered again, so its timer starts again.
        ork.changeState(OrkStateResourceNotRequested::instance());
        if (error) ork.replyPendingConnects(error.get());
        vor::rethrowError(error.release());
    });
}

int32_t OrkStateResourceNotRequested::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        // A wanted consumer makes release a successful no-op, so a handle that has just lost its
        // slot stays registered and can ask again.
        if (ork.isConsumerWanted()) return 0;
        // Unregistering comes first: if it raises, the state stays and its timer can lead to
        // another try.
        RudConnector::unregisterConsumer(ork.getApplication());
        ork.changeState(OrkStateConsumerNotRegistered::instance());
        return 0;
    });
}

int32_t OrkStateResourceNotRequested::registerConsumer(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        // Withdraws an earlier wish to unregister, since release stops at this flag.
        ork.setConsumerWanted(true);
        ACE_CString orkId;
        ork.getOrkId(orkId);
        LOG4CXX_DEBUG(lumOrkStateResourceNotRequestedLogger(), "Ork::registerConsumer()" << ": " << "ORK(" << orkId.c_str() << ") Consumer"
                                                          << ork.getName().c_str() << " is already registered.");
        return 0;
    });
}
