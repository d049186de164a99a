#include "servers/tep/daemon/settings/SessionProperty.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(sessionPropertyLogger, "tep.backend.SessionProperty")

}  // namespace

namespace tep {

SessionProperty::SessionProperty(int32_t sessionId) : sessionId_(sessionId) {}

SessionProperty::~SessionProperty() {
    clear();
}

void SessionProperty::setCommonData(ACE_Message_Block* block) {
    if (commonData_ && commonData_ != block) commonData_->release();
    commonData_ = block;
}

void SessionProperty::updateCommonData(ACE_Message_Block* block, uint32_t n) {
    lastReceivedUpdate_ = n;
    if (n == updateCount_ + 1) {
        updates_.push_back(block);
        updateCount_ = n;
        return;
    }
    LOG4CXX_DEBUG(sessionPropertyLogger(), "SessionProperty::updateCommonData(): Sequence number mismatch error, expecting: "
                                << updateCount_ + 1 << ", received: " << n << ". Ignoring update.");
    if (block) block->release();
}

ACE_Message_Block* SessionProperty::getCommonDataUpdate(uint32_t n) const {
    return n == 0 || n > updates_.size() ? nullptr : updates_[n - 1];
}

void SessionProperty::clear() {
    if (commonData_) commonData_->release();
    commonData_ = nullptr;
    for (ACE_Message_Block* update : updates_)
        if (update) update->release();
    updates_.clear();
    updateCount_ = 0;
    lastReceivedUpdate_ = 0;
}

}  // namespace tep
