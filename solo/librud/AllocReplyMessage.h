#ifndef SOLO_LIBRUD_ALLOCREPLYMESSAGE_H
#define SOLO_LIBRUD_ALLOCREPLYMESSAGE_H

#include "solo/librud/rud.h"

#include <string>

// One queued delivery for a client's add-resource callback: a copy of the
// client's handle and the reply. The reply owns its allocation id, its own
// copy of the consumer name, its host names and the OS-type texts; the
// attribute names are the library's constants.
struct AllocReplyMessage {
    rud_handle* handle;
    rud_allocreply* reply;
};

// A message with an empty host list; null when memory runs out.
AllocReplyMessage* newReplyMessage(const std::string& allocId, const std::string& consumerName,
                                   const rud_handle* handle);
// Frees the handle copy, the reply with all it owns, and the message; null does nothing.
void freeReplyMessage(AllocReplyMessage* message);

#endif
