/*
 * Counts ids up in memory and stores the count now and then, under one recursive lock, as init and
 * getId reach helpers that lock again. At start, init reads the stored record through deserialize,
 * turns to recoverFromHistory when that fails, and writes the value it settles on. From then on
 * getId goes through writeCurrentId and serialize at intervals, counted from lastPersistedId_.
 */
#include "servers/ork/sessions/UID.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryErrors.h"
#include "servers/ork/history/Querier.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/ACE.h>
#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

VOR_LOGGER_REF(uidLogger, "ork.orkcore.UID")

constexpr size_t RECORD_LENGTH = 12;
// Octets 0-3 (the byte-order flag and the alignment before the id) are what the check value covers.
constexpr size_t CHECKED_LENGTH = 4;
// Must not be smaller than WRITE_INTERVAL: up to 99 ids may have been handed out past the stored
// one, and a shorter skip could hand some of them out again.
constexpr uint32_t RESTART_SKIP = 100;
constexpr uint32_t WRITE_INTERVAL = 100;
constexpr mode_t FILE_MODE = 0600;
constexpr mode_t DIRECTORY_MODE = 0700;

// Puts the word together octet by octet, so the host's own byte order does not matter: 01 02 00 00
// read as little-endian gives 513, as does 00 00 02 01 read as big-endian.
uint32_t readWord(const unsigned char* octets, bool littleEndian) {
    if (littleEndian)
        return uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 | uint32_t(octets[3]) << 24;
    return uint32_t(octets[3]) | uint32_t(octets[2]) << 8 | uint32_t(octets[1]) << 16 | uint32_t(octets[0]) << 24;
}

}  // namespace

UID::UID(int32_t kindTag)
    : kindTag_(kindTag),
      currentId_(0),
      lastPersistedId_(0),
      checkValue_(0),
      fileKept_(false),
      writePending_(false),
      output_(0, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, nullptr, nullptr, nullptr, 256, 1, 2) {}

UID::~UID() = default;

void UID::init(const Ref<IApplicationProfile>& profile) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Ref<IHistoryConfig> history = profile->getHistoryConfig();
    if (!history) {
        LOG4CXX_WARN(uidLogger(), "UID::init application <" << profile->getApplicationName().c_str()
                                                          << "> has no history settings: session ids start at 1 "
                                                             "and are not kept across restarts.");
        return;
    }
    fileKept_ = true;
    // A directory that cannot be made shows as a failed read below.
    if (persister_.init(profile->getApplicationName() + ".sessionId", history->getPath(), FILE_MODE,
                        DIRECTORY_MODE) < 0)
        delete vor::takeLastError();

    bool readBack = false;
    ACE_Message_Block* block = nullptr;
    if (persister_.recover(block) < 0) {
        LOG4CXX_DEBUG(uidLogger(), "UID::init failed to read from file");
        delete vor::takeLastError();
    } else if (!block) {
        LOG4CXX_DEBUG(uidLogger(), "UID::init message block is null.");
    } else if (deserialize(block)) {
        // With 250 in the file this gives 350, which is then written; the first getId returns 351,
        // and the next regular write comes at 450.
        lastPersistedId_ = currentId_ + RESTART_SKIP;
        readBack = true;
    } else {
        LOG4CXX_DEBUG(uidLogger(), "UID::init failed to deserialize");
    }
    if (block) block->release();

    if (!readBack) recoverFromHistory(history);
    // After a good read this applies the skip; after a recovery from history it keeps the larger
    // of the history's id and one read from a damaged record.
    if (currentId_ < lastPersistedId_) currentId_ = lastPersistedId_;
    writeCurrentId("UID::init");
    LOG4CXX_DEBUG(uidLogger(), "UID::init exit: Recovered id <" << currentId_ << ">");
}

void UID::recoverFromHistory(const Ref<IHistoryConfig>& history) {
    LOG4CXX_DEBUG(uidLogger(), "UID::init try to recover from history");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IHistoryQuerier> querier(createHistoryQuerier("", history, "SELECT * FROM session"));
        if (!querier) return 0;
        return querier->getMaxVorUInt("sessionId", lastPersistedId_);
    });
    // Having no querier counts as success too and leaves lastPersistedId_ as it was.
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    // A first start has no history file; that is no failure.
    if (!error || vor::messageId(error->getCode()) == vor::messageId(HISTORY_FILE_NOT_FOUND)) return;
    vor::logError(uidLogger(), log4cxx::Level::getError(), *error);
}

uint32_t UID::getId() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ++currentId_;
    // The unsigned difference stays right when the id wraps: from 4294967290 to 4 it is 10. The
    // mark moves on success alone, so after a failure it still stands for the older value.
    if (writePending_ || currentId_ - lastPersistedId_ >= WRITE_INTERVAL) {
        if (writeCurrentId("UID::getId")) lastPersistedId_ = currentId_;
    }
    return currentId_;
}

void UID::updateUID(uint32_t id) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (id > currentId_) currentId_ = id;
}

// Called with the lock held. It leaves lastPersistedId_ to the caller; without history settings it
// returns false and logs nothing.
bool UID::writeCurrentId(const char* operation) {
    if (!fileKept_) return false;
    if (persister_.persist(serialize()) >= 0) {
        writePending_ = false;
        return true;
    }
    writePending_ = true;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    LOG4CXX_ERROR(uidLogger(), operation << " session id <" << currentId_
                                      << "> was not written to the id file; the next id is written again: "
                                      << (error ? vor::errorLogText(*error).c_str() : ""));
    return false;
}

// The caller owns the copy. It carries over the tag and the current id but no file state, so until
// its own init it counts on without writing.
IPersistable* UID::clone() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    UID* copy = new UID(kindTag_);
    copy->currentId_ = currentId_;
    return copy;
}

ACE_CString UID::toString() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return ACE_CString("UID<") + ::toString(currentId_) + ">";
}

bool UID::deserialize(const ACE_Message_Block* record) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    unsigned char octets[RECORD_LENGTH] = {};
    size_t length = 0;
    // The record may be spread over a chain of blocks: with blocks of 5 and 10 octets, 5 and then
    // 7 are taken, and the rest is ignored.
    for (const ACE_Message_Block* block = record; block && length < RECORD_LENGTH; block = block->cont()) {
        size_t take = std::min(block->length(), RECORD_LENGTH - length);
        // A block without bytes may have no buffer at all.
        if (take == 0) continue;
        std::memcpy(octets + length, block->rd_ptr(), take);
        length += take;
    }
    // Fewer than 8 octets hold no whole id, so currentId_ stays untouched; 8 to 11 octets set it
    // but still return false.
    if (length < CHECKED_LENGTH + 4) return false;
    const bool littleEndian = octets[0] != 0;
    const uint32_t computed = ACE::crc32(octets, CHECKED_LENGTH, 0);
    // The id counts even when the check fails: recovery keeps the larger of it and the history's.
    currentId_ = readWord(octets + 4, littleEndian);
    if (length < RECORD_LENGTH) return false;
    checkValue_ = readWord(octets + 8, littleEndian);
    return checkValue_ == computed;
}

bool UID::deserialize(ACE_InputCDR&) { return false; }

ACE_Message_Block* UID::serialize() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    static const ACE_CDR::Octet alignment[3] = {0, 0, 0};
    output_.reset();
    output_.write_octet(ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    // Written out rather than left to the stream's alignment, since the check value covers these
    // octets and they need a fixed content.
    output_.write_octet_array(alignment, sizeof alignment);
    output_.write_ulong(currentId_);
    // Computed from the stream's own buffer, so the first four octets must be written before this.
    output_.write_ulong(ACE::crc32(output_.begin()->rd_ptr(), CHECKED_LENGTH, 0));
    // The block still belongs to output_, and the next serialize overwrites it: a caller neither
    // releases it nor keeps it past that call.
    return const_cast<ACE_Message_Block*>(output_.begin());
}

bool UID::serialize(ACE_OutputCDR&) { return false; }
