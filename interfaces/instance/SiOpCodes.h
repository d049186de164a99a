#ifndef INTERFACES_SIOPCODES_H
#define INTERFACES_SIOPCODES_H

#include <cstdint>

// The message codes of the instance protocol between the instance manager
// and one service process. Requests go to the service; the answer to
// requests 1 to 7 is the request's code plus 9, UpdateSession's is 18.
namespace si {

enum OpCode : uint16_t {
    OP_DEREGISTER = 0,
    OP_LOAD = 1,
    OP_UNLOAD = 2,
    OP_CREATE = 3,
    OP_DESTROY = 4,
    OP_BIND = 5,
    OP_UNBIND = 6,
    OP_INVOKE = 7,
    OP_INTERRUPT = 8,
    OP_REGISTER = 9,
    OP_LOAD_RESPONSE = 10,
    OP_UNLOAD_RESPONSE = 11,
    OP_CREATE_RESPONSE = 12,
    OP_DESTROY_RESPONSE = 13,
    OP_BIND_RESPONSE = 14,
    OP_UNBIND_RESPONSE = 15,
    OP_INVOKE_RESPONSE = 16,
    OP_UPDATE_SESSION = 17,
    OP_UPDATE_SESSION_RESPONSE = 18,
};

// The protocol version every header carries.
constexpr uint16_t PROTOCOL_VERSION = 1;

// True for the codes the service process accepts: 0 to 8 and 17.
inline bool isRequestCode(uint16_t code) { return code <= OP_INTERRUPT || code == OP_UPDATE_SESSION; }

}  // namespace si

#endif
