#ifndef SERVERS_ORK_IVORCONTEXT_H
#define SERVERS_ORK_IVORCONTEXT_H

#include "Referable.h"

#include <cstdint>

// One common-data update of a session, kept by its sequence number.
class IVorContext : public virtual Referable {
public:
    ~IVorContext() override = default;

    virtual uint32_t getUpdateSeqNum() = 0;
};

#endif
