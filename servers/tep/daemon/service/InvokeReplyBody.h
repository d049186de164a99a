#ifndef SERVERS_TEP_DAEMON_INVOKEREPLYBODY_H
#define SERVERS_TEP_DAEMON_INVOKEREPLYBODY_H

#include <cstddef>
#include <cstdint>

class ACE_Message_Block;

// The body of the invoke reply that nearly every task gets: whole (every
// field there) and without an error record. Read straight from the body's
// octets, without a stream: the control code and a copy of the output, as
// si::InvokeServiceResponse decodes them. Any other body is declined and
// goes to that general decoder.
namespace tep {

struct PlainInvokeReply {
    int32_t controlCode = 0;
    // A new block of the output's octets, the caller's; null for no output.
    ACE_Message_Block* output = nullptr;
};

// True with the reply filled in when the body is a plain one; false, with
// nothing made, otherwise.
bool readPlainInvokeReply(const char* body, size_t length, PlainInvokeReply& reply);

}  // namespace tep

#endif
