#ifndef ORK_PERSISTENCE_JOURNALINGSWIM_H
#define ORK_PERSISTENCE_JOURNALINGSWIM_H

#include "servers/ork/persistence/SwapImageManager.h"

// The block store of one journal: every record lives in one block. A record
// without a handle gets a new block; from then on each version overwrites
// that block in place. Removal writes the empty footer over the block, so it
// no longer reads as live, and frees it. After a restart the store scans
// every block of its elements and hands back each live one as a record.
// Records longer than one payload are refused (0x890088bc: blocks needed, 1),
// never cut. Used by the journaling worker only (no lock of its own).
class JournalingSwim : public SwapImageManager {
public:
    explicit JournalingSwim(const ConfigurationManager& configuration);
    ~JournalingSwim() override;

    // A new record (handle NO_ENTRY: the handle is set) or a rewrite in place
    // (the handle stays). Nothing is logged.
    int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                  uint64_t& handle) override;
    // 0x890088c1 for NO_ENTRY, 0x890088c0 (block, element) for a free block;
    // failures are logged at WARN and kept as the last error.
    int32_t remove(uint64_t handle) override;
    // Scans every element in batches of blocks (a batch never crosses a
    // rolling sub-file) into the map, marking each live block allocated; an
    // element that ends early ends its scan. A failure ends the whole scan
    // and is logged at WARN; the records found before it stay.
    int32_t recover(RecoveryMap& records, uint32_t batchBlocks) override;
    // Not used by journal stores: a WARN line and 0.
    int32_t recover() override;
    using SwapImageManager::recover;

protected:
    // The empty footer over the block of a failed first write, so that
    // nothing it left reads as live at the next scan.
    void discardFailedWrite(const WriteBlockList& blocks) override;
};

// A journal store on the configuration; the name is not used (the
// configuration carries the path).
Ref<ISwapImageManager> createJournalingSwim(const ACE_CString& storeName, const ConfigurationManager& configuration);

#endif
