#include "solo/librud/Host.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>

namespace {
VOR_LOGGER(hostLogger, "rud.api.stub.Host")
}

Host::Host(const std::string& typeWord, const std::string& hostName, int32_t port, const std::string& extraText,
           const std::string& osType, int32_t totalSlots, float cpuFactor)
    : extraText_(extraText), hostName_(hostName), osType_(osType), port_(port), totalSlots_(totalSlots),
      freeSlots_(totalSlots), allocatedSlots_(0), cpuFactor_(cpuFactor), enabled_(true), typeWord_(typeWord) {}

bool Host::allocateSlots(int32_t requested, int32_t& granted) {
    if (requested < 1 || freeSlots_ < 1 || !enabled_) return false;
    granted = std::min(requested, freeSlots_);
    allocatedSlots_ += granted;
    freeSlots_ -= granted;
    return true;
}

bool Host::reclaimSlots(int32_t n) {
    allocatedSlots_ -= n;
    freeSlots_ += n;
    if (allocatedSlots_ < 0) {
        LOG4CXX_DEBUG(hostLogger(), "Host::reclaimSlots hostName='" << hostName_ << "' numSlots='" << n
                                                               << "'. Number of total allocated slots less than 0.");
        return false;
    }
    if (freeSlots_ > totalSlots_) {
        LOG4CXX_DEBUG(hostLogger(), "Host::reclaimSlots hostName='" << hostName_ << "' numSlots='" << n
                                                               << "'.Number of availabale slots > Host slots. Error.");
        return false;
    }
    return true;
}

void Host::carryAllocatedSlots(int32_t allocated) {
    allocatedSlots_ = allocated;
    freeSlots_ = totalSlots_ - allocated;
}

bool Host::disable(const std::string& reason) {
    std::lock_guard<std::mutex> guard(reasonLock_);
    if (!enabled_.exchange(false)) return false;
    reason_ = reason;
    return true;
}

bool Host::enable() {
    std::lock_guard<std::mutex> guard(reasonLock_);
    if (enabled_.exchange(true)) return false;
    reason_.clear();
    return true;
}

std::string Host::unavailableReason() const {
    std::lock_guard<std::mutex> guard(reasonLock_);
    return reason_;
}
