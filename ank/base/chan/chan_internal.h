#ifndef ANK_BASE_CHAN_INTERNAL_H
#define ANK_BASE_CHAN_INTERNAL_H

// The channel table as the channel files share it.

#include "channel.h"

extern "C" {
extern struct chanData* chans_;  // capacity slots
extern int chanUsed_;             // one more than the highest slot handed out
}

namespace chanimpl {

inline bool inRange(int chfd) { return chfd >= 0 && chfd < chanCapacity_() && chans_ != nullptr; }
// Frees the slot (and any queues) without touching its socket.
void freeSlot(int chfd);
// Both queues of a channel; false when memory runs out.
bool createQueues(int chfd);
// Empties a queue and frees its head.
void freeQueue(ChanBuffer* head);
// Closes a socket keeping errno.
void closeKeepingErrno(int sock);

}  // namespace chanimpl

#endif
