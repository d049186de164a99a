#ifndef SDK_BASE_RECEIVEROBJECTROOT_H
#define SDK_BASE_RECEIVEROBJECTROOT_H

#include "BaseObjectRoot.h"

namespace kelo {

// The object root of an API object that is also a messaging-layer receiver
// (the connection, the session): the end of its API references is handled by
// the object itself, since the receiving side has an end of its own of the
// same name and a count of its own (its stub holds it while bound).
class ReceiverObjectRoot : public BaseObjectRoot {
protected:
    void destroy() override { endOfApiReferences(); }
    virtual void endOfApiReferences() = 0;
};

}  // namespace kelo

#endif
