// The sanitizer build limits allocations itself (max_allocation_size_mb):
// nothing is wrapped, nothing is counted.
#include <cstddef>

extern "C" {
size_t g_refusedAllocations = 0;
}
