#include "messaging/calls/Call.h"

namespace tranzo {

Call::Call(const char* name) : name_(name ? name : ""), staticName_(false), sendCompletion_(nullptr) {}

Call::Call(const char* name, StaticName)
    : name_(name ? name : "", nullptr, false), staticName_(name != nullptr), sendCompletion_(nullptr) {}

Call::~Call() = default;

}  // namespace tranzo
