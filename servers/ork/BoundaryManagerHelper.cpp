#include "BoundaryManagerHelper.h"

#include "BoundaryManager.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.BoundaryManagerHelper");
    return instance;
}

}  // namespace

BoundaryManagerHelper* BoundaryManagerHelper::instance() {
    // One reference is kept for the whole process, so the boundary manager's
    // references never delete it.
    static BoundaryManagerHelper* const helper = [] {
        BoundaryManagerHelper* made = new BoundaryManagerHelper();
        made->incRef();
        return made;
    }();
    return helper;
}

void BoundaryManagerHelper::init(const ACE_CString& componentName) {
    LOG4CXX_DEBUG(logger(), "BoundaryManagerHelper::init() : component " << componentName.c_str());
}

void BoundaryManagerHelper::startup() {
    boundaryManager::BoundaryManager::instance()->registerEventHandler(
        this, {"AvailableMemory", "AvailableVirtualAddressSpace"}, registration_);
}

void BoundaryManagerHelper::cleanup() {
    if (registration_ == 0) return;
    boundaryManager::BoundaryManager::instance()->unregister(registration_);
    registration_ = 0;
}
