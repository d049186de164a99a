#include "servers/lum/orks/LumResConsumer.h"

#include "common/logging/ErrorLog.h"
#include "base/VorException.h"

#include <log4cxx/logger.h>

#include <memory>

ResConsumer::ResConsumer(Ref<IApplication> application) : application_(application) {}

Ref<IOrk> ResConsumer::handle() { return application_ ? application_->getOrk() : Ref<IOrk>(); }

int32_t ResConsumer::onResource(Ref<IXrmRes> resource) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = handle();
        if (!ork) return 0;
        const int32_t allocated = ork->allocate(resource);
        if (allocated < 0) return allocated;
        return ork->provision();
    });
}

int32_t ResConsumer::onReclaimForce(Ref<IXrmRes>) { return 0; }

int32_t ResConsumer::onReclaimResource(const std::vector<ACE_CString>&, int gracePeriod, bool keepRunning,
                                       int releaseOnReclam) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = handle();
        if (ork) ork->realloc(releaseOnReclam != 0, keepRunning, gracePeriod);
        return 0;
    });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(log4cxx::Logger::getLogger("lum.LumDaemon"), log4cxx::Level::getError(), *error);
    }
    return 0;
}
