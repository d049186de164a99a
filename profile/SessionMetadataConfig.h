#ifndef PROFILE_SESSIONMETADATACONFIG_H
#define PROFILE_SESSIONMETADATACONFIG_H

#include "profile/IJournalable.h"
#include "profile/JournalRetryBackoff.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <mutex>

class ACE_Message_Block;

// The configuration attached to one session tag: a priority override (0 for
// none). It journals itself into the store "JournalingSessionTagConfig" so
// that it survives a restart of the session manager. Always held by Ref.
//
// Journal entry (CDR, little-endian): version 4, the tag as a CDR string,
// alignment to 4, the override as unsigned 32 bits. An entry must fit one
// block of the store, because the store rewrites an existing entry in its
// first block only; a longer one is refused, never cut.
class SessionMetadataConfig : public virtual Referable, public IJournalable {
public:
    // A new record for the tag: no override, no journal entry yet.
    explicit SessionMetadataConfig(const ACE_CString& sessionTag);
    // A record recovered from the journal entry at the cookie; deserialize
    // then fills the tag and the override.
    SessionMetadataConfig(uint32_t cookieLow, uint32_t cookieHigh);
    ~SessionMetadataConfig() override = default;

    const ACE_CString& getMetadata() const { return sessionTag_; }
    // 0 removes the override.
    void setPriority(uint32_t priority);
    // True and the override when there is one; the out value is left alone otherwise.
    bool getPriority(uint32_t& priority) const;
    bool hasPriority() const;

    // Writes or rewrites the entry. On failure: message and event 75038, the
    // record is queued again after a back-off (unless no retry can succeed)
    // and the code is returned with the error as the thread's last error.
    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    // Frees the entry (nothing to do without one); a later onJournal then
    // makes a new entry. On failure the removal is queued again at the front
    // after a back-off and the code is returned.
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    // Reads one entry into the record; an entry cut short is refused (0x890088e1).
    int32_t deserialize(const ACE_Message_Block* entry);

private:
    // Builds the entry and hands it to the store; throws on failure. lasting
    // tells whether the failure is one a retry cannot mend.
    void writeEntry(ISwimLookupService* lookup, bool& lasting);
    void reportJournalFailure();
    // Waits the back-off, then queues the record through the given request.
    template <class Queue>
    void retryLater(std::chrono::milliseconds delay, Queue queue);

    ACE_CString sessionTag_;
    uint32_t priority_;
    uint64_t cookie_;
    mutable std::recursive_mutex mutex_;
    ACE_OutputCDR output_;
    JournalRetryBackoff backoff_;
};

#endif
