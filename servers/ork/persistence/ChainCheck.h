#ifndef ORK_PERSISTENCE_CHAINCHECK_H
#define ORK_PERSISTENCE_CHAINCHECK_H

#include "servers/ork/persistence/SwimCookie.h"
#include "servers/ork/persistence/SwimFooter.h"

#include <cstdint>

// Whether the footers met along a chain belong to the message of a handle:
// the first has sequence 1 and points at the handle's second block (at none
// for a one-block message), each later one has the next sequence number, and
// the chain ends after the first footer's total. Blocks freed and reused
// since the handle was made fail it, so a stale handle neither reads nor
// frees another message.
class ChainCheck {
public:
    explicit ChainCheck(uint64_t handle)
        : firstNext_(swim::lowCookie(handle) == 0 ? swim::NO_COOKIE : swim::lowCookie(handle)) {}

    // Takes the footer of the next block of the walk; false when it does not belong.
    bool accept(const SwimFooter& footer) {
        ++seen_;
        if (seen_ == 1) {
            if (footer.sequence != 1 || footer.next != firstNext_ || footer.total == 0) return false;
            total_ = footer.total;
        } else if (footer.sequence != seen_) {
            return false;
        }
        return complete() || footer.next != swim::NO_COOKIE;
    }
    // True once the first footer's total of blocks has been accepted.
    bool complete() const { return seen_ != 0 && seen_ == total_; }

private:
    uint32_t firstNext_;
    uint32_t seen_ = 0;
    uint32_t total_ = 0;
};

#endif
