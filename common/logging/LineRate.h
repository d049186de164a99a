#ifndef COMMON_LINERATE_H
#define COMMON_LINERATE_H

#include <cstdint>
#include <mutex>

// Bounds how often one log line is written when peers can cause it at will:
// at most one line per interval; the ones held back are counted, so the next
// line written can say how many it stands for. Safe for any thread.
class LineRate {
public:
    explicit LineRate(int64_t intervalMs) : intervalMs_(intervalMs) {}

    // True when a line may be written now; heldBack is then the number of
    // lines held back since the last one written (0 otherwise).
    bool allow(uint64_t& heldBack);

private:
    const int64_t intervalMs_;
    std::mutex lock_;
    int64_t lastMs_ = 0;
    bool written_ = false;
    uint64_t heldBack_ = 0;
};

#endif
