#ifndef SERVERS_DAEMON_LARGEBLOCKSRETURNED_H
#define SERVERS_DAEMON_LARGEBLOCKSRETURNED_H

#include <cstddef>

// A server's large blocks (a peer's frame, a request or an answer of
// megabytes) go back to the system when they are freed. The allocator's own
// rule raises its mapping threshold to the largest block freed so far (up to
// 32 MB), after which such blocks come from the heap and stay in the process
// once freed: a peer without credential could leave a server that much larger
// for good. Fixed thresholds keep blocks of at least blockBytes mapped and
// give a heap's free top above trimBytes back.
const size_t LARGE_BLOCK_BYTES = 1u << 20;
const size_t HEAP_TRIM_BYTES = 4u << 20;
void returnLargeBlocksWhenFreed(size_t blockBytes = LARGE_BLOCK_BYTES, size_t trimBytes = HEAP_TRIM_BYTES);

#endif
