#ifndef INTERFACES_RECEIVERNAMES_H
#define INTERFACES_RECEIVERNAMES_H

// Receivers that the session manager binds once per client connection and
// per client session are named by a UUID text it makes and reports to the
// client; a name already bound on the channel is replaced by a new one.

#include "messaging/calls/Call.h"
#include "messaging/calls/CallCompletion.h"
#include "messaging/core/Channel.h"
#include "messaging/calls/Stub.h"

#include <ace/SString.h>
#include <ace/UUID.h>
#include <ace/Unbounded_Set.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvCDRMarshal {

constexpr size_t UUID_TEXT_LENGTH = 36;
// A new UUID text of 36 characters (8-4-4-4-12 hexadecimal): time-based
// (version 1) on the node of ACE's generator, and never one this process
// made before, by these or by ACE's generator.
ACE_CString newReceiverName();
// The same, made straight into a std::string for those that keep one: a
// client action makes one for every request.
std::string newReceiverNameText();
// The text of a UUID of the standard variant: the same 36 characters as its
// to_string.
ACE_CString uuidText(const ACE_Utils::UUID& uuid);
// That text into the UUID_TEXT_LENGTH characters from text (no terminator).
void writeUuidText(const ACE_Utils::UUID& uuid, char* text);

typedef void (*PrototypeMaker)(ACE_Unbounded_Set<tranzo::Call*>&);

// Binds a stub named `name` on the channel with the prototypes that
// makePrototypes gives and the receiver. When the channel already holds that
// name (TRANZO_BIND_TYPE_DUPLICATED), the stub is destroyed and `name`
// becomes a new UUID text, bound in the same way. 0 with the bound stub in
// `stub` and its name in `name`; otherwise the bind's failure, stub null.
int32_t bindReceiver(tranzo::Channel* channel, PrototypeMaker makePrototypes, tranzo::CallCompletion* receiver,
                     ACE_CString& name, tranzo::Stub*& stub);

// The same for interface X: bindReceiver<IVorAPI2ORKSession>(channel, server, name, stub),
// where the server is (also) X's receiver.
template <class X>
int32_t bindReceiver(tranzo::Channel* channel, typename X::CallCompletionImp* receiver, ACE_CString& name,
                     tranzo::Stub*& stub) {
    return bindReceiver(channel, &X::registerPrototypes, receiver, name, stub);
}

}  // namespace corvCDRMarshal

#endif
