#include "SerlServiceEvent.h"

#include <ace/Message_Block.h>

SerlServiceEvent::SerlServiceEvent(int32_t version, int32_t opCode, int32_t event, const ACE_Message_Block* message)
    : version_(version), opCode_(opCode), event_(event), message_(message ? message->duplicate() : nullptr) {}

SerlServiceEvent::~SerlServiceEvent() {
    if (message_) message_->release();
    // Iteratively, so that a long chain of interrupts cannot exhaust the stack.
    SerlServiceEvent* next = next_;
    while (next) {
        SerlServiceEvent* following = next->next_;
        next->next_ = nullptr;
        delete next;
        next = following;
    }
}

void SerlServiceEvent::append(SerlServiceEvent* event) {
    SerlServiceEvent* last = this;
    while (last->next_) last = last->next_;
    last->next_ = event;
}
