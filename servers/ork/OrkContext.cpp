#include "OrkContext.h"

Context::Context(SessionUpdate* update, const Ref<ISSN>& session, uint32_t sequenceNumber, int32_t, int32_t)
    : commonData_(update ? update->commonData : nullptr),
      sequenceNumber_(sequenceNumber),
      sessionId_(session ? session->getId() : 0) {
    if (update) update->commonData = nullptr;
}

Context::~Context() {
    if (commonData_) commonData_->release();
}

void Context::getCommonData(ACE_Message_Block*& commonData) {
    std::lock_guard<std::mutex> guard(lock_);
    if (commonData_) commonData = commonData_->duplicate();
}
