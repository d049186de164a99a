#ifndef BENCH_RAWPEER_H
#define BENCH_RAWPEER_H

// The raw baselines as two ends of one stream: the serving end runs the
// commands the measuring end sends (echo messages back, or take a pipeline
// of messages and acknowledge its end with one byte), so that the same raw
// measures run between two threads or two processes, over TCP or TLS.

#include "bench/calls/RawLoopback.h"

#include <cstddef>

namespace bench {

// Serves commands until the stream ends.
void serveRawCommands(RawStream& stream);

// Mean round trip in microseconds of size-byte messages echoed by the
// serving end (the first tenth warms up); -1 on failure.
double rawRoundTrip(RawStream& stream, size_t size, int iterations);
// Seconds from the first of count size-byte messages until the serving end
// acknowledged the last: one write per message read one at a time, or
// (batched) RAW_BATCH messages per writev read in bulk; -1 on failure.
double rawPipelined(RawStream& stream, size_t size, int count, bool batched);

}  // namespace bench

#endif
