#ifndef ORK_PERSISTENCE_WRITEBLOCK_H
#define ORK_PERSISTENCE_WRITEBLOCK_H

#include "base/Referable.h"
#include "servers/ork/persistence/SwimCookie.h"

#include <ace/Message_Block.h>

#include <cstdint>

// One block of a message being written: where it goes and the message bytes
// it holds, as pieces that share the message's buffers.
class WriteBlock : public Referable {
public:
    WriteBlock(uint32_t pme, uint32_t block) : pme_(pme), block_(block) {}
    ~WriteBlock() override {
        if (data_) data_->release();
    }
    WriteBlock(const WriteBlock&) = delete;
    WriteBlock& operator=(const WriteBlock&) = delete;

    uint32_t getPme() const { return pme_; }
    uint32_t getBlock() const { return block_; }
    // The pieces, chained; null while the block holds nothing.
    ACE_Message_Block* getData() const { return data_; }
    // Takes over a piece and chains it behind the others.
    void appendData(ACE_Message_Block* piece) {
        if (!data_) {
            data_ = piece;
            return;
        }
        ACE_Message_Block* tail = data_;
        while (tail->cont()) tail = tail->cont();
        tail->cont(piece);
    }
    void setContinued(bool continued) { continued_ = continued; }
    bool isContinued() const { return continued_; }
    // Computed on first use: set the continued flag before.
    uint32_t getCookie() {
        if (cookie_ == swim::NO_COOKIE) cookie_ = swim::makeCookie(pme_, block_, continued_);
        return cookie_;
    }

private:
    uint32_t pme_;
    uint32_t block_;
    ACE_Message_Block* data_ = nullptr;
    bool continued_ = false;
    uint32_t cookie_ = swim::NO_COOKIE;
};

#endif
