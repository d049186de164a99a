/*
 * Pairs an unowned call with a counted completion, taking a reference on construction and copying.
 */
#include "messaging/calls/CallHolder.h"

#include "messaging/calls/CallCompletion.h"

namespace tranzo {

CallHolder::CallHolder(Call* c, CallCompletion* comp) : call(c), completion(comp ? comp->reference() : nullptr) {}

CallHolder::CallHolder(const CallHolder& other) : CallHolder(other.call, other.completion) {}

CallHolder& CallHolder::operator=(const CallHolder& other) {
    if (this == &other) return *this;
    CallCompletion* previous = completion;
    call = other.call;
    completion = other.completion ? other.completion->reference() : nullptr;
    // Released last, so a completion shared by both holders cannot drop to zero references in
    // between.
    if (previous) previous->release();
    return *this;
}

CallHolder::~CallHolder() {
    if (completion) completion->release();
}

}  // namespace tranzo
