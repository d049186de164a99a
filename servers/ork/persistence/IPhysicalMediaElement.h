#ifndef ORK_PERSISTENCE_IPHYSICALMEDIAELEMENT_H
#define ORK_PERSISTENCE_IPHYSICALMEDIAELEMENT_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

// The byte store beneath one slice of a block store, read and written at
// 64-bit offsets. read, write and reset return 0 or a negative code with the
// error kept as the thread's last error; nothing throws.
class IPhysicalMediaElement : public virtual Referable {
public:
    // The offset that means "at the current position".
    static constexpr uint64_t CURRENT_POSITION = ~uint64_t(0);

    virtual ~IPhysicalMediaElement() = default;

    // *msg must be null (0x890088ce otherwise). On success it holds a new
    // block of capacity length ("sync": a SyncVorMessageBlock) with the bytes
    // read. The caller releases *msg, also after a failure that left one.
    virtual int32_t read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) = 0;
    // Writes the first length bytes of the chain; the caller keeps the chain.
    virtual int32_t write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) = 0;
    // Back to the state of a freshly opened element; stored bytes stay.
    virtual int32_t reset() = 0;
    // Closes the element, deleting its files when asked; failures are logged.
    virtual void cleanup(bool removeFiles) = 0;
};

#endif
