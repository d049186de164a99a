#include "servers/ork/arm/BoundaryManagerHelper.h"

#include "servers/ork/boundary/AvailableMemory.h"
#include "servers/ork/boundary/AvailableVirtualAddressSpace.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>

namespace {

const int32_t BOUNDARY_EVENT = 75025;
const int32_t BOUNDARY_NOTICE = 32052;
const char* const ORK_BOUNDARY_MANAGER_HELPER_MEMORY = "AvailableMemory";
const char* const ORK_BOUNDARY_MANAGER_HELPER_ADDRESS_SPACE = "AvailableVirtualAddressSpace";

VOR_LOGGER_REF(orkBoundaryManagerHelperLogger, "ork.orkcore.BoundaryManagerHelper")

// The entry and exit lines of every operation.
class Trace {
public:
    explicit Trace(const char* name) : name_(name) { LOG4CXX_DEBUG(orkBoundaryManagerHelperLogger(), name_ << " ... Entered"); }
    ~Trace() { LOG4CXX_DEBUG(orkBoundaryManagerHelperLogger(), name_ << " ... Exiting"); }

private:
    const char* name_;
};

const char* eventName(int32_t event) {
    switch (event) {
        case 1: return "BEV_NORMAL";
        case 2: return "BEV_PROACTIVE";
        case 3: return "BEV_SEVERE";
        case 4: return "BEV_CRITICAL";
        case 5: return "BEV_HALT";
        default: return "Unknown";
    }
}

bool isSevere(uint32_t event) { return event >= 3 && event <= 5; }

// The catalogue text of the message; empty when the catalogue has none.
ACE_CString noticeText(int32_t messageId, const vor::ArgList& arguments) {
    ACE_CString text = vor::formatMessageArgs(messageId, arguments);
    delete vor::takeLastError();
    return text;
}

}  // namespace

BoundaryManagerHelper::BoundaryManagerHelper() { incRef(); }

BoundaryManagerHelper* BoundaryManagerHelper::instance() {
    // The constructor's own reference is never dropped, so the boundary
    // manager's references never delete it.
    static BoundaryManagerHelper* const helper = new BoundaryManagerHelper();
    return helper;
}

BoundaryManagerHelper* BoundaryManagerHelper::createForTest() { return new BoundaryManagerHelper(); }

void BoundaryManagerHelper::init(const ACE_CString& componentName) {
    Trace trace("BoundaryManagerHelper::init");
    LOG4CXX_DEBUG(orkBoundaryManagerHelperLogger(), "BoundaryManagerHelper::init component <" << componentName.c_str() << ">");
}

void BoundaryManagerHelper::startup() {
    Trace trace("BoundaryManagerHelper::startup");
    memoryProvider_ = new boundaryManager::AvailableMemory();
    addressSpaceProvider_ = new boundaryManager::AvailableVirtualAddressSpace();
    boundaryManager::BoundaryManager* manager = boundaryManager::BoundaryManager::instance();
    // The results are not looked at: without the boundary manager the
    // session manager runs on, unwatched.
    manager->registerDataProvider(ORK_BOUNDARY_MANAGER_HELPER_MEMORY, memoryProvider_.get(), memoryRegistration_);
    manager->registerDataProvider(ORK_BOUNDARY_MANAGER_HELPER_ADDRESS_SPACE, addressSpaceProvider_.get(), addressSpaceRegistration_);
    manager->registerEventHandler(this, {ORK_BOUNDARY_MANAGER_HELPER_MEMORY, ORK_BOUNDARY_MANAGER_HELPER_ADDRESS_SPACE}, handlerRegistration_);
}

void BoundaryManagerHelper::cleanup() {
    Trace trace("BoundaryManagerHelper::cleanup");
    boundaryManager::BoundaryManager* manager = boundaryManager::BoundaryManager::instance();
    for (uint64_t* registration : {&memoryRegistration_, &addressSpaceRegistration_, &handlerRegistration_}) {
        if (*registration != 0) manager->unregister(*registration);
        *registration = 0;
    }
    // Unregistered first: no collection reaches a provider that has gone.
    memoryProvider_ = nullptr;
    addressSpaceProvider_ = nullptr;
}

int32_t BoundaryManagerHelper::onSignalShutdown(boundaryManager::IBoundaryManager* manager) {
    Trace trace("BoundaryManagerHelper::onSignalShutdown");
    const int32_t result = vor::runGuarded("OrkBoundaryManagerHelper", __LINE__, [&]() -> int32_t {
        const int32_t code = manager ? manager->unregister(handlerRegistration_) : -1;
        handlerRegistration_ = 0;
        return code;
    });
    if (result < 0) vor::logLastError(orkBoundaryManagerHelperLogger(), log4cxx::Level::getWarn());
    return result;
}

int32_t BoundaryManagerHelper::onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) {
    Trace trace("BoundaryManagerHelper::onEventTriggered");
    return vor::runGuarded("OrkBoundaryManagerHelper", __LINE__, [&]() -> int32_t {
        const uint32_t type = static_cast<uint32_t>(event);
        bool announce = false;
        if (isSevere(type) && lastSevereEvent_ < type) {
            lastSevereEvent_ = type;
            announce = true;
        } else if (type == 1 && isSevere(lastSevereEvent_)) {
            lastSevereEvent_ = 1;
            announce = true;
        }
        ACE_CString name;
        double current = 0;
        if (element) {
            element->getName(name);
            element->getCurrent(current);
        }
        char value[64];
        std::snprintf(value, sizeof value, "%.2f %%", current);
        const vor::ArgList arguments{eventName(event), name, value, vor::getPidString(), vor::getHostName()};
        if (announce) {
            vor::EventNotificationSingleton::instance()->raiseEvent(BOUNDARY_EVENT,
                                                                    noticeText(BOUNDARY_EVENT, arguments));
            // A refused event is the event layer's to report.
            delete vor::takeLastError();
        } else {
            LOG4CXX_INFO(orkBoundaryManagerHelperLogger(), noticeText(BOUNDARY_NOTICE, arguments).c_str());
        }
        return 0;
    });
}
