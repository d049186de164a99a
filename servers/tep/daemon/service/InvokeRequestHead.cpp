#include "servers/tep/daemon/service/InvokeRequestHead.h"

#include "interfaces/instance/SiOpCodes.h"

#include <cstring>

namespace tep {

namespace {

void put16(char* at, uint16_t value) {
    at[0] = static_cast<char>(value & 0xff);
    at[1] = static_cast<char>(value >> 8);
}

void put32(char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The body's four numbers before the input.
constexpr uint32_t BODY_FIELDS_SIZE = 16;

}  // namespace

void writeInvokeRequestHead(char (&head)[INVOKE_REQUEST_HEAD_SIZE], uint32_t sessionId, uint32_t taskId,
                            uint32_t timeout, uint32_t inputLength) {
    std::memset(head, 0, sizeof head);
    // The header: the byte order's flag (little-endian), the version and
    // operation at their aligned places, the body's length and two
    // reserved words; the padding between them stays zero.
    head[0] = 1;
    put16(head + 2, si::PROTOCOL_VERSION);
    put16(head + 4, si::OP_INVOKE);
    put32(head + 8, BODY_FIELDS_SIZE + inputLength);
    // The body: the timeout, the session and task ids, the input's count.
    put32(head + 20, timeout);
    put32(head + 24, sessionId);
    put32(head + 28, taskId);
    put32(head + 32, inputLength);
}

}  // namespace tep
