#ifndef BENCH_PERCENTILE_H
#define BENCH_PERCENTILE_H

#include <algorithm>
#include <vector>

namespace bench {

// The value that share (0 to 1) of the values lie below, taken from the
// sorted values; 0 for none. The median is share 0.5.
inline double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

}  // namespace bench

#endif
