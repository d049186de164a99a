#ifndef SERVERS_ORK_IVORCONTEXT_H
#define SERVERS_ORK_IVORCONTEXT_H

#include "profile/IJournalable.h"
#include "profile/IPagable.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>

// One common-data update of a session, kept by its sequence number. A
// context carries the paging and journal entry points of every object of a
// session, but stores nothing through them: they return 0. Every accessor
// takes the context's own lock. The order of the operations is fixed:
// onPage, onRetrievePage and onRemovePage (IPagable) come first.
class IVorContext : public IPagable, public IJournalable {
public:
    ~IVorContext() override = default;

    // An empty slot of the table, kept for its order; does nothing.
    virtual void reserved() {}
    // Releases the common data and marks the context removed.
    virtual void cleanup() = 0;
    virtual void setUpdateSeqNum(uint32_t sequenceNumber) = 0;
    // A duplicate of the update's common data (the caller releases it); the
    // pointer is left as it was when the context holds none. Always 0.
    virtual int32_t getCommonData(ACE_Message_Block*& commonData) = 0;
    // A text callers may read or fill; the context itself leaves it empty.
    virtual ACE_CString& getText() = 0;
    // False for every context: nothing of it is ever stored.
    virtual bool isPaged() = 0;
    virtual bool isJournaled() = 0;
    // cleanup has run.
    virtual bool isRemoved() = 0;
    virtual uint32_t getUpdateSeqNum() = 0;
    virtual void setPagingMode(int32_t mode) = 0;
    // The removal of a journal record that a context never has; the
    // argument is not used. 0.
    virtual int32_t onRemoveJournal(void* unused) = 0;
    using IJournalable::onRemoveJournal;
};

#endif
