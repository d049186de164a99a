#include "Call.h"

namespace tranzo {

Call::Call(const char* name) : name_(name ? name : "") {}

Call::~Call() = default;

}  // namespace tranzo
