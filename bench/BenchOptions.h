#ifndef BENCH_BENCHOPTIONS_H
#define BENCH_BENCHOPTIONS_H

// The command line and environment every benchmark reads.

namespace bench {

// True for --quick. -h or --help prints the usage text and exits 0; any
// other argument prints it to standard error and exits 2.
bool quickRun(int argc, char** argv, const char* usage);
// The environment variable as a positive number, or the fallback when it is
// unset or not one.
int environmentNumber(const char* name, int fallback);

}  // namespace bench

#endif
