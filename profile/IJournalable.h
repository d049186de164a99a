#ifndef PROFILE_IJOURNALABLE_H
#define PROFILE_IJOURNALABLE_H

#include "base/Referable.h"

#include <cstdint>

class ISwimLookupService;
class IJERequestAcceptor;

// What every object kept in the session manager's journal implements, so the
// journaling worker can write and free its entry. Both operations return 0 or
// a negative code with the error kept as the thread's last error.
class IJournalable : public virtual Referable {
public:
    IJournalable() = default;
    virtual ~IJournalable() = default;

    virtual int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) = 0;
    virtual int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) = 0;
};

#endif
