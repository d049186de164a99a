#ifndef BENCH_DRIVERBENCH_H
#define BENCH_DRIVERBENCH_H

// Driver measures on loopback, shared by the driver benchmarks: one driver
// accepts a connection from itself, and the two channels exchange messages
// from their completions.

#include "messaging/driver/tranzodrv.h"

#include <chrono>
#include <cstddef>

namespace bench {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d);

// Mean round trip in microseconds of size-byte messages that the accepted
// channel echoes (the first tenth warms up); -1 when the pair failed.
double driverPingPong(tranzodrv::Driver* driver, size_t size, int iterations);
// MB/s of count size-byte messages, 256 sends kept outstanding.
double driverPipelined(tranzodrv::Driver* driver, size_t size, int count);

// Frees the handlers of the measures so far: only once their driver is gone,
// since the completions of closing channels still reach them.
void releaseHandlers();

}  // namespace bench

#endif
