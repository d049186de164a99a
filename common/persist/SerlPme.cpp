/*
 * Puts a lock, error codes and tracing around one PersistFile, which does the actual input and
 * output. Public operations take the recursive lock and run their work inside a guarded lambda, so
 * that failures come back as a return code; init has no return value and logs instead. read and
 * write do the positioning themselves and then let the file go on from its current position. A
 * file that failed to open is noticed by them through isOpen.
 */
#include "common/persist/SerlPme.h"

#include "common/logging/ErrorLog.h"
#include "common/persist/PersistFileErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <memory>
#include <unistd.h>

namespace {

VOR_LOGGER(serlPmeLogger, "ork.paging.SerlPme")

// "<name> enter" and "<name> exit" at the lowest trace level.
class Trace {
public:
    explicit Trace(const char* name) : name_(name) { VOR_LOG_ALL(serlPmeLogger(), name_ << " enter"); }
    ~Trace() { VOR_LOG_ALL(serlPmeLogger(), name_ << " exit"); }

private:
    // Only the pointer is kept, so the text must outlive the object; string literals do.
    const char* name_;
};

ACE_CString serlPmeDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

}  // namespace

SerlPme::SerlPme() {
    Trace trace("SerlPme::SerlPme");
    init("DefaultFilename.dat", 0, 0);
}

SerlPme::SerlPme(const ACE_CString& name, int writeThrough, int position) {
    Trace trace("SerlPme::SerlPme");
    init(name, writeThrough, position);
}

SerlPme::~SerlPme() { Trace trace("SerlPme::~SerlPme"); }

void SerlPme::init(const ACE_CString& name, int writeThrough, int position) {
    Trace trace("SerlPme::init");
    // ACE_GUARD returns from the function when the lock cannot be had, which leaves the file
    // unopened.
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    const int32_t opened = VOR_GUARDED([&]() -> int32_t {
        // Only the value 1 turns write-through on; 2 or -1 leave it off. Both fields must be set
        // before open, which reads them.
        writeThrough_ = writeThrough == 1;
        path_ = name;
        open();
        if (position == 1)
            seek(0, SEEK_END);
        else
            seekTo(0);
        return 0;
    });
    // The caller learns of it when its reads and writes fail.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (opened < 0 && error && serlPmeLogger()->isWarnEnabled()) vor::logError(serlPmeLogger(), log4cxx::Level::getWarn(), *error);
}

void SerlPme::open() { file_.open(path_, writeThrough_); }

bool SerlPme::isOpen() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, false);
    return file_.isOpen();
}

// Takes no lock of its own: init calls it while holding the lock.
void SerlPme::seek(int64_t offset, int whence) {
    Trace trace("SerlPme::seek");
    file_.seek(offset, whence);
}

void SerlPme::seekTo(int64_t position) {
    VOR_LOG_ALL(serlPmeLogger(), "SerlPme::seek(offset) enter");
    // A negative position becomes a huge unsigned one: -2 is 18446744073709551614, which from the
    // start of the file is more than off_t can hold and ends in SEEK_FAILED.
    if (!file_.seekTo(static_cast<uint64_t>(position))) {
        VOR_LOG_ALL(serlPmeLogger(), "SerlPme::seek(offset) exit - no seek required");
        return;
    }
    VOR_LOG_ALL(serlPmeLogger(), "SerlPme::seek(offset) exit");
}

int32_t SerlPme::read(int64_t offset, uint32_t size, ACE_Message_Block*& msg, const ACE_CString& allocatorKind) {
    Trace trace("SerlPme::read");
    // A lock that cannot be had answers 1, which is positive, so a check for negative codes alone
    // does not catch it.
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        if (msg != nullptr) {
            VOR_ASSERT(msg == 0);
            vor::throwError(persist_error::OUTPUT_NOT_EMPTY, "", VOR_LOCATION);
        }
        // A file that is not open looks like an empty one here: the same code as the end of the
        // file, with size and position 0.
        if (!file_.isOpen())
            vor::throwError(persist_error::READ_PAST_END, "", VOR_LOCATION, vor::ArgList{"0", "0", path_});
        if (offset != CURRENT_POSITION) seekTo(offset);
        // The size comes from the file itself: a range the file cannot hold
        // is refused before its block is allocated.
        const uint64_t at = file_.position();
        // Asked afresh each time, because the file may have grown since it was opened.
        const uint64_t fileSize = file_.sizeNow();
        // With 10 bytes in the file and the position at 8, a size of 2 is served and a size of 4
        // is refused with msg still null. The position has already moved to the offset by then.
        if (at + size > fileSize)
            vor::throwError(persist_error::READ_PAST_END, "", VOR_LOCATION,
                            vor::ArgList{serlPmeDecimal(fileSize), serlPmeDecimal(at), path_});
        file_.read(PersistFile::CURRENT_POSITION, size, msg, allocatorKind);
        return 0;
    });
}

int32_t SerlPme::write(int64_t offset, uint32_t size, const ACE_Message_Block* chain) {
    Trace trace("SerlPme::write");
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        const size_t total = chain ? chain->total_length() : 0;
        // Tested before the open check and the seek, so a chain that is too short gives this code
        // even on a closed file.
        if (total < size)
            vor::throwError(persist_error::CHAIN_TOO_SHORT, "", VOR_LOCATION,
                            vor::ArgList{serlPmeDecimal(size), serlPmeDecimal(total)});
        if (!file_.isOpen())
            vor::throwError(persist_error::SHORT_WRITE, "", VOR_LOCATION, vor::ArgList{serlPmeDecimal(size), "0", path_});
        if (offset != CURRENT_POSITION) seekTo(offset);
        file_.write(PersistFile::CURRENT_POSITION, size, chain);
        return 0;
    });
}

int32_t SerlPme::cleanup() { return cleanup(false); }

int32_t SerlPme::cleanup(bool remove) {
    Trace trace("SerlPme::cleanup");
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        // Closing a file that is not open does nothing, so cleanup(true) can still delete it after
        // an earlier cleanup. If closing fails, the exception skips the deletion.
        file_.close();
        if (remove) file_.remove();
        return 0;
    });
}
