#include "messaging/wire/WireValues.h"

#include "common/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"
#include "common/wire/CdrInput.h"
#include "common/memory/CombinedDataBlock.h"
#include "common/logging/ErrorLog.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "common/memory/VorACE_Allocator.h"
#include "base/VorException.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Code of a data block the allocator could not provide (message 20108).
const int32_t BLOCK_ALLOCATION_FAILED = static_cast<int32_t>(0x81004e8c);

bool hasRoomFor(const ACE_Message_Block* block, size_t bytes) {
    return block && (bytes == 0 || (block->base() && block->space() >= bytes));
}

// Reads N octets at the block's write position and advances it (CdrReads.h:
// in place; past the stream's end it fails as ACE's reader does).
bool readOctetsInto(ACE_InputCDR& in, ACE_Message_Block* block, ACE_CDR::ULong length) {
    if (!cdrreads::readOctets(in, block->wr_ptr(), length)) return false;
    block->wr_ptr(length);
    return true;
}

void logShortRead() {
    const int error = errno;
    LOG4CXX_ERROR(log4cxx::Logger::getRootLogger(), "Marshaling input: read error with errno=" << error << " .");
}

void logAllocationFailure(ACE_CDR::ULong length, const ACE_CString& where) {
    VorErrorInfo error(BLOCK_ALLOCATION_FAILED, where, ACE_CString(), "Error - OS failed to allocate requested amount of data.",
                       vor::ArgList{sizeToText(length)});
    vor::logError(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError(), error);
}

}  // namespace

bool padWithZeros(ACE_OutputCDR& out, size_t alignment) {
    static const ACE_CDR::Octet ZEROS[ACE_CDR::MAX_ALIGNMENT] = {};
    const size_t at = out.current_alignment();
    const size_t gap = ACE_align_binary(at, alignment) - at;
    if (gap > 0) out.write_octet_array(ZEROS, static_cast<ACE_CDR::ULong>(gap));
    return out.good_bit();
}

bool writeText(ACE_OutputCDR& out, const ACE_CString& text) { return cdrwrites::writeString(out, text); }

bool writeOptionalText(ACE_OutputCDR& out, const ACE_CString* text) {
    return text ? writeText(out, *text) : writeText(out, ACE_CString());
}

bool readOptionalText(ACE_InputCDR& in, ACE_CString*& text) {
    bool created = false;
    if (!text) {
        text = new (std::nothrow) ACE_CString();
        if (!text) {
            errno = ENOMEM;
            return false;
        }
        created = true;
    }
    if (vor::readText(in, *text)) return true;
    if (created) {
        delete text;
        text = nullptr;
    }
    return false;
}

bool operator<<(ACE_OutputCDR& out, const ACE_Message_Block& block) {
    const size_t total = block.total_length();
    if (total > std::numeric_limits<ACE_CDR::ULong>::max()) return false;
    const ACE_CDR::ULong counted = static_cast<ACE_CDR::ULong>(total);
    if (out.do_byte_swap()) {
        if (!padWithZeros(out, ACE_CDR::LONG_SIZE)) return false;
        out.write_ulong(counted);
        for (const ACE_Message_Block* part = &block; part && out.good_bit(); part = part->cont())
            if (part->length() > 0)
                out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(part->rd_ptr()),
                                      static_cast<ACE_CDR::ULong>(part->length()));
        return out.good_bit();
    }
    // The length and the octets of every part in one reservation.
    char* room = cdrwrites::zeroPaddedRoom(out, ACE_CDR::LONG_SIZE + total, ACE_CDR::LONG_SIZE);
    if (!room) return false;
    std::memcpy(room, &counted, ACE_CDR::LONG_SIZE);
    room += ACE_CDR::LONG_SIZE;
    for (const ACE_Message_Block* part = &block; part; part = part->cont()) {
        const size_t length = part->length();
        if (length > 0) std::memcpy(room, part->rd_ptr(), length);
        room += length;
    }
    return true;
}

bool operator>>(ACE_InputCDR& in, ACE_Message_Block*& block) {
    block = nullptr;
    ACE_CDR::ULong length = 0;
    if (!cdrreads::readNumber(in, length)) return false;
    if (length > 0 && !vor::fitsInStream(in, length)) return false;
    // Over a received body's own bytes (a combined block), the octets stay
    // where they are: a part of the body, no copy.
    ACE_Data_Block* body = in.start() ? in.start()->data_block() : nullptr;
    if (length > 0 && isCombinedDataBlock(body)) {
        block = newSharingMessageBlock(body, in.rd_ptr(), length);
        if (!block) {
            errno = ENOMEM;
            return false;
        }
        in.skip_bytes(length);
        return in.good_bit();
    }
    // Made and freed once per message that carries one: recycled memory.
    block = newCombinedMessageBlock(length);
    if (!hasRoomFor(block, length)) {
        if (block) block->release();
        block = nullptr;
        errno = ENOMEM;
        return false;
    }
    if (length > 0 && !readOctetsInto(in, block, length)) {
        block->release();
        block = nullptr;
        return false;
    }
    return in.good_bit();
}

bool readSyncBlock(ACE_InputCDR& in, ACE_Message_Block*& block) {
    block = nullptr;
    ACE_CDR::ULong length = 0;
    if (!cdrreads::readNumber(in, length)) return false;
    // A length past the end of the stream is a short read: nothing is
    // allocated for bytes that are not there.
    if (length > 0 && !vor::fitsInStream(in, length)) {
        logShortRead();
        return false;
    }
    // A task's data below the large-block size (nearly all of it) takes one
    // recycled message block and one recycled data block with its buffer,
    // whose count is shared-thread safe; a large one stays with the private
    // allocator, which counts the bytes large blocks hold.
    ACE_Message_Block* created = length < VorACE_Allocator::LARGE_BLOCK_THRESHOLD
                                     ? newCombinedMessageBlock(length)
                                     : new (std::nothrow) SyncVorMessageBlock(static_cast<size_t>(length));
    if (!hasRoomFor(created, length)) {
        logAllocationFailure(length, VOR_LOCATION);
        if (created) created->release();
        errno = ENOMEM;
        return false;
    }
    if (length > 0 && !readOctetsInto(in, created, length)) {
        logShortRead();
        created->release();
        return false;
    }
    block = created;
    return in.good_bit();
}

bool operator<<(ACE_OutputCDR& out, const uint32_t* number) {
    out.write_ulong(*number);
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, uint32_t*& number) {
    number = nullptr;
    ACE_CDR::ULong value = 0;
    if (!cdrreads::readNumber(in, value)) return false;
    number = new (std::nothrow) uint32_t(value);
    if (!number) {
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}

ACE_CString sizeToText(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    return ACE_CString(text);
}
