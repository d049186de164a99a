#ifndef SERVERS_ORK_IVORCONTEXT_H
#define SERVERS_ORK_IVORCONTEXT_H

#include "Referable.h"

#include <ace/Message_Block.h>

#include <cstdint>

// One common-data update of a session, kept by its sequence number.
class IVorContext : public virtual Referable {
public:
    ~IVorContext() override = default;

    virtual uint32_t getUpdateSeqNum() = 0;
    // A duplicate of the update's common data (the caller releases it); the
    // pointer is left as it was when the update has none.
    virtual void getCommonData(ACE_Message_Block*& commonData) = 0;
};

#endif
