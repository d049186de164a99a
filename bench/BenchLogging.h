#ifndef BENCH_BENCHLOGGING_H
#define BENCH_BENCHLOGGING_H

namespace bench {

// Logging as a server process runs it (level INFO), written to standard error.
void logToStandardError();

}  // namespace bench

#endif
