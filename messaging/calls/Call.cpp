/*
 * Makes a call that owns a copy of its name.
 */
#include "messaging/calls/Call.h"

namespace tranzo {

Call::Call(const char* name) : name_(name ? name : ""), staticName_(false), sendCompletion_(nullptr) {}

Call::~Call() = default;

}  // namespace tranzo
