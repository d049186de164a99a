#ifndef INTERFACES_COUNTED_H
#define INTERFACES_COUNTED_H

#include "base/Referable.h"

#include <cstdint>

namespace corvCDRMarshal {

// The one reference count of an object that plays several remote-interface
// roles (a receiver of one interface and the sender of its reverse). Every
// role derives from it virtually, so the first reference is taken once: the
// count is 1 when the object's constructor returns.
class Counted : public virtual Referable {
protected:
    Counted() { incRef(); }
    ~Counted() override = default;

    void addReference() { incRef(); }
    // The remaining count; the object is deleted when it reaches 0.
    int dropReference() {
        const int32_t count = decRef();
        if (count == 0) delete static_cast<Referable*>(this);
        return count;
    }
};

}  // namespace corvCDRMarshal

#endif
