/*
 * Runs one file's positioned reads and writes under a lock and turns exceptions into result codes.
 * The file calls sit inside VOR_GUARDED, and read, write and reset hand back 0 or a negative code
 * with the error left for the caller. Construction and cleanup have no result to return, so they
 * log the error and drop it.
 */
#include "servers/ork/persistence/FilePme.h"

#include "servers/ork/persistence/ConfigurationManager.h"
#include "servers/ork/persistence/EmptyOutput.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

VOR_LOGGER_REF(filePmeLogger, "ork.paging.FilePme")

const log4cxx::LevelPtr& filePmeTraceLevel() {
    static log4cxx::LevelPtr level = log4cxx::Level::getAll();
    return level;
}

// Logs the thread's last error at WARN and drops it.
void logAndDrop() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(filePmeLogger(), log4cxx::Level::getWarn(), *error);
}

}  // namespace

FilePme::FilePme() : name_("DefaultPersistFile.dat"), writeThrough_(false) { init(); }

FilePme::FilePme(const ACE_CString& name, const ConfigurationManager& configuration)
    : name_(name), writeThrough_(configuration.getFlushDataAsap()) {
    init();
}

// Takes no lock because only the constructors call it, before another thread can reach the
// element.
void FilePme::init() {
    MethodTrace trace(filePmeLogger(), filePmeTraceLevel(), "FilePme::init");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        file_.open(name_, writeThrough_);
        file_.seekTo(0);
        return 0;
    });
    // An error left here would stay with the constructing thread, where later code could take it
    // for its own.
    if (result < 0) logAndDrop();
}

int32_t FilePme::read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) {
    MethodTrace trace(filePmeLogger(), filePmeTraceLevel(), "FilePme::read");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return VOR_GUARDED([&]() -> int32_t {
        // The check throws, so it must stand inside the guarded block: a null or filled msg then
        // comes back as a negative code before the file is touched.
        REQUIRE_EMPTY_OUTPUT(msg);
        file_.read(offset, length, *msg, kind);
        return 0;
    });
}

int32_t FilePme::write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) {
    MethodTrace trace(filePmeLogger(), filePmeTraceLevel(), "FilePme::write");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return VOR_GUARDED([&]() -> int32_t {
        file_.write(offset, length, msg);
        return 0;
    });
}

int32_t FilePme::reset() {
    MethodTrace trace(filePmeLogger(), filePmeTraceLevel(), "FilePme::reset");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A failed close only leaves its error behind; the opening decides.
    (void)VOR_GUARDED([&]() -> int32_t {
        file_.close();
        return 0;
    });
    return VOR_GUARDED([&]() -> int32_t {
        // The name and the write-through flag are kept from construction so that the file reopens
        // in the same mode.
        file_.open(name_, writeThrough_);
        return 0;
    });
}

void FilePme::cleanup(bool removeFiles) {
    MethodTrace trace(filePmeLogger(), filePmeTraceLevel(), "FilePme::cleanup");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        file_.close();
        // Deletion comes after the close, and a close that throws skips it, so the file then stays
        // on disk.
        if (removeFiles) file_.remove();
        return 0;
    });
    if (result < 0) logAndDrop();
}
