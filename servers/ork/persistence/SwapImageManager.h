#ifndef ORK_PERSISTENCE_SWAPIMAGEMANAGER_H
#define ORK_PERSISTENCE_SWAPIMAGEMANAGER_H

#include "servers/ork/persistence/Bitmap.h"
#include "servers/ork/persistence/ConfigurationManager.h"
#include "profile/ISwapImageManager.h"
#include "servers/ork/persistence/IPhysicalMediaElement.h"
#include "servers/ork/persistence/PmeFactory.h"
#include "servers/ork/persistence/SwimFooter.h"
#include "servers/ork/persistence/WriteBlock.h"

#include <vector>

// A block store: messages kept in fixed-size blocks over the store's media
// elements ("<base path>.<index>"), one allocation map per element. Block i
// of an element lies at i x RealBlockSize: the data, '0' fill up to the
// payload size, then its SwimFooter. A read or removal checks that the chain
// still belongs to the handle (0x890088bb otherwise); recovery skips a handle
// that names no block of the store and frees the chains found broken. No lock
// of its own: each map and element guards itself.
class SwapImageManager : public ISwapImageManager {
public:
    explicit SwapImageManager(const ConfigurationManager& configuration);
    ~SwapImageManager() override;

    int32_t read(uint64_t handle, ACE_Message_Block** msg, const ACE_CString& kind) override;
    // Always a new chain; the message's bytes are not copied.
    int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                  uint64_t& handle) override;
    int32_t remove(uint64_t handle) override;
    int32_t recover(const std::vector<uint64_t>& handles) override;
    // Journal stores only: here a WARN line and 0.
    int32_t recover(RecoveryMap& records, uint32_t batchBlocks) override;
    int32_t recover() override;
    int32_t reset() override;
    void cleanup(bool removeFiles) override;
    uint32_t getBlockSize() const override { return payloadSize_; }

protected:
    typedef std::vector<Ref<WriteBlock>> WriteBlockList;

    // Raises 0x890088ba or 0x890088b9 (block, element) for a location outside the store.
    void validateLocation(uint32_t pme, uint32_t block) const;
    // The lowest free blocks for length bytes, element after element; an
    // empty list when the store lacks room for all of them.
    void allocateBlocks(uint32_t length, WriteBlockList& blocks, uint32_t& needed, uint32_t& found);
    // Gives each block its share of the message's first length bytes as
    // pieces sharing the message's buffers; all but the last are continued.
    void divideBlocks(ACE_Message_Block* message, uint32_t length, WriteBlockList& blocks);
    void releaseBlocks(WriteBlockList& blocks);
    // Reads length bytes at the offset of an element: 0 and the block, or the
    // element's code, or 0x890088c4 (length, offset, element name) for an
    // answer without length bytes; the error is kept as the last error.
    int32_t readElement(uint32_t pme, uint64_t offset, uint32_t length, const ACE_CString& kind,
                        ACE_Message_Block*& data);
    // The same, raising the error.
    ACE_Message_Block* readFromElement(uint32_t pme, uint64_t offset, uint32_t length, const ACE_CString& kind);
    // The decoded footer of a block; 0x890088bb (block, element) when invalid.
    SwimFooter readFooter(uint32_t pme, uint32_t block);
    uint32_t blocksOf(uint32_t pme) const { return pme + 1 == pmes_ ? blocksInLastPme_ : blocksPerPme_; }
    uint64_t offsetOf(uint32_t block) const { return static_cast<uint64_t>(block) * realBlockSize_; }

    // Journal stores: writes the message into the one block of the handle's
    // first cookie, in place (no allocation; the block keeps its bit). At most
    // the payload size is kept; the footer says how much. Raises 0x890088bd
    // for length 0, 0x890088c8 for a message shorter than length, the
    // location codes for a block outside the store, and the element's code.
    void overwrite(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes, uint64_t handle);
    // Journal scans: reads count blocks from first (within one sub-file) and
    // enters every block with a valid live footer in the map as one record
    // (key: its cookie in the high half), marking it allocated. The records
    // share the read buffer. False when the element ended before the range
    // did; raises the element's other errors.
    bool recoverChain(uint32_t pme, uint32_t first, uint32_t count, RecoveryMap& records);
    // Called by write before the blocks of a failed write are freed; a
    // journal store clears what the failed write may have left.
    virtual void discardFailedWrite(const WriteBlockList& blocks) {}

    int32_t pmeType_;
    uint32_t pmes_;
    uint32_t blocksPerPme_;
    uint32_t blocksInLastPme_;
    uint32_t payloadSize_;
    uint32_t realBlockSize_;
    // Blocks of one rolling sub-file (of the whole element for other types):
    // a read must not cross from one sub-file into the next.
    uint32_t blocksPerSubfile_;
    ACE_CString basePath_;
    std::vector<Ref<IPhysicalMediaElement>> elements_;
    std::vector<Ref<Bitmap>> bitmaps_;
    std::vector<ACE_CString> elementNames_;
    PmeFactory factory_;
    // Attributes 0, no neighbours, sequence, total and length 0: what a
    // journal store writes over the footer of a removed block.
    char emptyFooter_[SwimFooter::SIZE];

private:
    struct Location {
        uint32_t pme;
        uint32_t block;
    };

    void writeBlocks(WriteBlockList& blocks, const PagingAttributes& attributes, uint64_t& handle);
    // Checks both cookies of a handle before anything is marked; a handle
    // outside the store is logged at WARN and gives false.
    bool handleFitsStore(uint64_t handle) const;
    // Marks the handle's first and second blocks, keeping those it newly
    // marked; true when a third block follows.
    bool recoverCookie(uint64_t handle, std::vector<Location>& marked);
    // Walks the chain from the second block; marks it when it is whole,
    // otherwise frees what this handle marked. False when it was truncated.
    bool recoverChain(uint64_t handle, std::vector<Location>& marked);
    void freeLocations(const std::vector<Location>& locations);
};

// A block store on the configuration; the name is not used (the
// configuration carries the path).
Ref<ISwapImageManager> createSwapImageManager(const ACE_CString& storeName, const ConfigurationManager& configuration);

#endif
