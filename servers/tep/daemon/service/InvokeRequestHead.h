#ifndef SERVERS_TEP_DAEMON_INVOKEREQUESTHEAD_H
#define SERVERS_TEP_DAEMON_INVOKEREQUESTHEAD_H

#include <cstddef>
#include <cstdint>

// The octets of an invoke request before its input, as si::InvokeServiceRequest
// marshals them: the 20-octet header, then the body's timeout, session id,
// task id and the input's octet count (little-endian, as every message of
// the instance protocol is). Every task sends one: written into the
// caller's buffer, without streams or blocks; the input follows as it is.
namespace tep {

constexpr size_t INVOKE_REQUEST_HEAD_SIZE = 36;

void writeInvokeRequestHead(char (&head)[INVOKE_REQUEST_HEAD_SIZE], uint32_t sessionId, uint32_t taskId,
                            uint32_t timeout, uint32_t inputLength);

}  // namespace tep

#endif
