/*
 * Puts one file behind a recursive lock and turns exceptions from its operations into integer
 * results. Reads, writes and cleanup take the lock first and then run their body in VOR_GUARDED,
 * so the file is not touched by two threads at once.
 */
#include "SerlPme.h"

#include "ErrorLog.h"
#include "PersistFileErrors.h"
#include "TextUtil.h"
#include "VorException.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

#include <memory>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.paging.SerlPme");
    return instance;
}

// Any negative offset means the current position, not just -1.
uint64_t fileOffset(int64_t offset) {
    return offset < 0 ? PersistFile::CURRENT_POSITION : static_cast<uint64_t>(offset);
}

}  // namespace

SerlPme::SerlPme(const ACE_CString& path, int writeThrough, int append) : path_(path) {
    const int32_t opened = VOR_GUARDED([&]() -> int32_t {
        file_.open(path, writeThrough == 1);
        if (append == 1) file_.seekToEnd();
        return 0;
    });
    if (opened < 0) {
        // A constructor has no result to return, so the error is taken over, logged and freed
        // here.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(logger(), log4cxx::Level::getWarn(), *error);
    }
}

SerlPme::~SerlPme() = default;

bool SerlPme::isOpen() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, false);
    return file_.isOpen();
}

int32_t SerlPme::write(int64_t offset, uint32_t length, const ACE_Message_Block* chain) {
    // Answers 1 when the lock cannot be taken.
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        if (!file_.isOpen())
            vor::throwError(persist_error::SHORT_WRITE, "", VOR_LOCATION,
                            vor::ArgList{toString(length), "0", path_});
        file_.write(fileOffset(offset), length, chain);
        return 0;
    });
}

int32_t SerlPme::read(int64_t offset, uint32_t length, ACE_Message_Block*& block, const ACE_CString& kind) {
    // Cleared before anything can fail, so the caller never releases a stale pointer.
    block = nullptr;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        if (!file_.isOpen())
            vor::throwError(persist_error::READ_PAST_END, "", VOR_LOCATION, vor::ArgList{"0", "0", path_});
        file_.read(fileOffset(offset), length, block, kind);
        return 0;
    });
}

int32_t SerlPme::cleanup(bool remove) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return VOR_GUARDED([&]() -> int32_t {
        // Closing comes first; if it throws, the removal is skipped and the file stays on disk.
        file_.close();
        if (remove) file_.remove();
        return 0;
    });
}
