#ifndef SERVERS_ORK_UID_H
#define SERVERS_ORK_UID_H

#include "profile/IApplicationProfile.h"
#include "common/persist/IPersistable.h"
#include "common/persist/VorPersister.h"

#include <ace/CDR_Stream.h>

#include <cstdint>
#include <mutex>

// Hands out the session ids of one application, growing across restarts.
// The last id lives in "<history dir>/<application>.sessionId" (one 12-octet
// record: byte-order flag, three zero octets, the id, the CRC-32 of octets
// 0-3). The file is written once every 100 ids and at start, where 100 ids
// are skipped past the stored value; a missing or damaged file falls back to
// the largest "sessionId" of the session history.
//
// A write that fails is logged at ERROR and tried again by every following
// getId until one succeeds, so the skip at the next start always counts from
// a value that reached the disk.
class UID : public IPersistable {
public:
    UID(const UID&) = delete;
    UID& operator=(const UID&) = delete;
    // The kind tag is kept and copied by clone only.
    explicit UID(int32_t kindTag);
    ~UID() override;

    // Reads the file (or recovers from history) and writes the start value.
    // Called once, before the first getId.
    virtual void init(const Ref<IApplicationProfile>& profile);
    // The next id (wraps from 4294967295 to 0).
    uint32_t getId();
    // Raises the current id to the given one when it is larger; writes nothing.
    void updateUID(uint32_t id);

    IPersistable* clone() const override;
    // "UID<current id>".
    ACE_CString toString() const override;
    // Reads one id record into the current id; true when its check value matches.
    bool deserialize(const ACE_Message_Block* record) override;
    bool deserialize(ACE_InputCDR& input) override;
    // One id record of the current id, owned by the generator.
    ACE_Message_Block* serialize() override;
    bool serialize(ACE_OutputCDR& output) override;

private:
    void recoverFromHistory(const Ref<IHistoryConfig>& history);
    // Writes the current id; false (after an ERROR line) when it did not reach the file.
    bool writeCurrentId(const char* operation);

    const int32_t kindTag_;
    uint32_t currentId_;
    uint32_t lastPersistedId_;
    uint32_t checkValue_;
    // The file is there to be written (the application has history settings).
    bool fileKept_;
    // The last write failed; the next getId writes again.
    bool writePending_;
    mutable std::recursive_mutex lock_;
    VorPersister persister_;
    ACE_OutputCDR output_;
};

#endif
