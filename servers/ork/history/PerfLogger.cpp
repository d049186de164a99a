/*
 * Appends history lines to a live file and renames it aside when it is due to roll over.
 * logInitialize has to run first, as it sets the path and limits; startup then registers the
 * periodic check, and cleanup stops it and rolls a last time. Writes, sync, reset and the check
 * share handle_ under one lock. A handle_ of -1 means no file is open, and the next write tries to
 * open it again. Failed writes and syncs are thrown, while failed closes and renames are only
 * logged.
 */
#include "servers/ork/history/PerfLogger.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryErrors.h"
#include "common/sync/PeriodicManager.h"
#include "common/sync/ThreadInfo.h"
#include "servers/ork/history/TimeConverter.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "servers/ork/history/WriterSeams.h"
#include "base/VorLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

VOR_LOGGER_REF(perfLoggerLogger, "DataHistory.HistoryLogger.PerfLogger")

const int PROTOCOL_VERSION = 3;
// Both version constants are spelled out again in PerfLogger::HEADER, which has to change with
// them. The files themselves receive header_, which the constructor builds from these constants.
const char* const PRODUCT_VERSION = "4.0.0";

#define PERF_LOCATION vor::location("PerfLogger", __LINE__)

ACE_CString systemError(int number) { return ACE_CString(std::strerror(number)); }

// Runs the body; whatever it throws is logged at WARN level in the common
// error form and dropped. False when something was thrown.
template <class Body>
bool logged(Body&& body) {
    const int32_t result = vor::runGuarded("PerfLogger", __LINE__, [&]() -> int32_t {
        body();
        return 0;
    });
    if (result == 0) return true;
    vor::logLastError(perfLoggerLogger(), log4cxx::Level::getWarn());
    // The error has been logged, so it is taken and deleted here and does not linger as the
    // thread's last error for some later caller.
    delete vor::takeLastError();
    return false;
}

// Raises and logs one error without leaving the caller.
void warn(int32_t code, const vor::ArgList& arguments, long line) {
    // Throwing inside logged() gives the error the same form in the log as a caught one. The line
    // comes from the caller, so the entry points there and not here.
    logged([&] { vor::throwError(code, "", vor::location("PerfLogger", line), arguments); });
}

}  // namespace

const char* const PerfLogger::HEADER = "#Protocolversion=3\n#VORversion=4.0.0\n";

IPerfLogger* createPerfLogger(const ACE_CString&) { return new PerfLogger(); }

PerfLogger::PerfLogger() {
    char text[128];
    std::snprintf(text, sizeof text, "#Protocolversion=%d\n#VORversion=%s\n", PROTOCOL_VERSION, PRODUCT_VERSION);
    header_ = text;
}

PerfLogger::~PerfLogger() {
    // An owner that skipped cleanup must not leave the timer calling a
    // deleted writer.
    if (timerId_ != -1) PeriodicManagerSingleton::instance()->unregisterMethod(timerId_);
    // Only closes, without rolling over: records left in the live file are rolled by the next
    // logInitialize on the same path.
    close();
}

void PerfLogger::logInitialize(const ACE_CString&, const ACE_CString&, const ACE_CString&) {
    LOG4CXX_ERROR(perfLoggerLogger(), "PerfLogger::logInitialize (3 params)" << " NOT IMPLEMENTED!!");
}

void PerfLogger::logInitialize(const ACE_CString& path, const ACE_CString& applicationName,
                               const ACE_CString& tableName, char delimiter, uint64_t switchSize, double switchTime,
                               double lastingPeriod, int pollFrequency) {
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::logInitialize enter");
    directory_ = path;
    applicationName_ = applicationName;
    tableName_ = tableName;
    delimiter_ = delimiter;
    switchSize_ = switchSize;
    switchTime_ = switchTime;
    lastingPeriod_ = lastingPeriod;
    pollFrequency_ = pollFrequency;
    handle_ = -1;
    // The age for the time-based roll-over counts from this start, not from when the file was
    // created.
    lastSwitch_ = history::now();
    // Named before the directory is made, so that errors of a writer whose
    // directory could not be made still name its file.
    fileName_ = applicationName_ + "_" + tableName_ + ".kelodb";
    livePath_ = directory_ + "/" + fileName_;
    // The directory has to exist before open(), because O_CREAT makes the file but not its
    // parents.
    createDirectories();
    open();
    const int64_t size = openFileSize();
    // open() has already given an empty file its header, so a size beyond the header means records
    // from an earlier run.
    if (size > 0 && !isOnlyheader()) switchFile();
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::logInitialize exit");
}

void PerfLogger::createDirectories() {
    // The directory creator reports through its return code and the thread's last error. That
    // error is taken and thrown on, so callers of this class see an exception.
    if (VorDirectoryCreator::createDirectories(directory_) < 0) vor::rethrowError(vor::takeLastError());
}

// Tests the path, not the descriptor: after the live file is deleted or renamed from outside,
// handle_ would still accept writes that no longer reach a file of this name.
bool PerfLogger::liveFileAccessible() const { return ::access(livePath_.c_str(), R_OK | W_OK) == 0; }

int64_t PerfLogger::openFileSize() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    struct stat status;
    if (handle_ == -1 || ::fstat(handle_, &status) != 0) return -1;
    return static_cast<int64_t>(status.st_size);
}

// Overwrites handle_ without closing it, so callers make sure it is -1 first. O_APPEND keeps the
// lines already in the file and puts each write at its end. A header that cannot be written does
// throw from here, unlike a failed open.
void PerfLogger::open() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::open enter");
    // History rows hold user names and session texts: the file is the
    // owner's alone, and an existing file's mode is left as it is.
    handle_ = ::open(livePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A failed open is not reported here: the next write opens again.
    if (handle_ != -1) writeHeader();
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::open exit");
}

bool PerfLogger::close() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::close enter");
    if (handle_ == -1) {
        LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::close exit");
        return true;
    }
    const int result = ::close(handle_);
    // Saved at once, before the logging below can change errno.
    const int number = errno;
    // Given up even when close failed: on Linux the number is already released, and closing it
    // again could hit a file another thread has just opened.
    handle_ = -1;
    if (result != 0) {
        warn(history::FILE_CLOSE_FAILED, {livePath_, systemError(number)}, __LINE__);
        LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::close exit - failed");
        return false;
    }
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::close exit");
    return true;
}

void PerfLogger::writeHeader() {
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::writeHeader enter");
    // Only an empty file gets the header, so reopening a file that holds records adds nothing in
    // the middle of it.
    if (openFileSize() == 0) {
        const ssize_t written = ::write(handle_, header_.c_str(), header_.length());
        if (written < static_cast<ssize_t>(header_.length()))
            vor::throwError(history::FILE_WRITE_FAILED, "", PERF_LOCATION, {livePath_});
    }
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::writeHeader exit");
}

// Judges by size alone. The two header lines take 19 and 18 bytes, so a file of 37 bytes counts as
// having no records. Without an open file the size is -1 and the answer is false.
bool PerfLogger::isOnlyheader() { return openFileSize() == static_cast<int64_t>(header_.length()); }

void PerfLogger::writeLogEntry(const char* text) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::writeLogEntry enter");
    // Checked before each write, so a live file removed while the program runs is created again,
    // with its directory, before the line is written.
    if (!liveFileAccessible()) {
        createDirectories();
        // The descriptor of the vanished file goes first, or each deleted
        // live file would leave one open.
        close();
        open();
    }
    // Covers a handle left at -1 by an earlier failed open or by a roll-over that gave up.
    if (handle_ == -1) open();
    const size_t length = std::strlen(text);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::writeLogEntry Writing log entry of size: " << length);
    // If the file still could not be opened, the result is set to -1 and the failure surfaces
    // below as a write error. The length is cast to a signed type there so that -1 compares as
    // smaller.
    const ssize_t written = handle_ == -1 ? -1 : ::write(handle_, text, length);
    if (written < static_cast<ssize_t>(length))
        vor::throwError(history::FILE_WRITE_FAILED, "", PERF_LOCATION, {livePath_});
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::writeLogEntry exit");
}

void PerfLogger::writeLogEntry(const ACE_CString& text) { writeLogEntry(text.c_str()); }

void PerfLogger::sync() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::sync enter");
    // With no open file, fsync fails on descriptor -1, so this throws and does not pass silently.
    if (::fsync(handle_) != 0)
        vor::throwError(history::FILE_SYNC_FAILED, "", PERF_LOCATION, {livePath_, systemError(errno)});
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::sync exit");
}

void PerfLogger::reset() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::reset enter");
    close();
    // A failed reopening is not thrown; handle_ stays -1 and the next write or periodic check
    // tries again.
    open();
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::reset exit");
}

void PerfLogger::switchFile() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::switchFile enter");
    const bool switched = [&] {
        bool done = false;
        logged([&] {
            // The same time names the rolled file and becomes lastSwitch_, so the age of the new
            // live file starts at the stamp of the old one.
            time_t now = history::now();
            // LogReader finds rolled files by parsing this suffix with TimeConverter::fromString
            // and sorts by it. The format therefore has to stay parseable, without a dot, and in
            // UTC for the order to hold across clock changes.
            auto rolledName = [&](time_t at) {
                std::tm broken{};
                ::gmtime_r(&at, &broken);
                return livePath_ + "." + TimeConverter::toString(broken);
            };
            ACE_CString newName = rolledName(now);
            // Closed before the rename, because an open descriptor follows the file and later
            // lines would land in the rolled one.
            close();
            if (!liveFileAccessible()) {
                // Nothing is reopened here: the next write opens the file again.
                warn(history::FILE_SWITCH_FAILED, {livePath_, newName, systemError(errno)}, __LINE__);
                return;
            }
            // Three attempts with at most two pauses between them. The lock is held throughout, so
            // writers wait until the loop ends. If all fail, the live file keeps its name and
            // records but stays closed until the next write or check.
            for (int attempt = 1; attempt <= 3; ++attempt) {
                if (history::renameWithoutReplacing(livePath_.c_str(), newName.c_str()) == 0) {
                    lastSwitch_ = now;
                    // The old name is free after the rename, so this creates a new live file and
                    // writes its header.
                    open();
                    done = true;
                    return;
                }
                warn(history::FILE_SWITCH_FAILED, {livePath_, newName, systemError(errno)}, __LINE__);
                if (attempt == 3) break;
                history::pause(1);
                // A rolled file of the same second is never replaced: the
                // next attempt takes the time after the pause.
                now = history::now();
                newName = rolledName(now);
            }
        });
        return done;
    }();
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::switchFile" << (switched ? " exit - switched" : " exit - no switch"));
}

void PerfLogger::switchIfNecessary() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::switchIfNecessary enter");
    // The timer service makes this call, so whatever is thrown is logged and dropped here and does
    // not reach it.
    logged([&] {
        const int64_t size = openFileSize();
        // No file is open, so this round only tries to reopen it; size and age are judged at the
        // next check.
        if (size < 0) {
            reset();
            return;
        }
        // With a switch size of 1000000 and a switch time of 3600, a file of 500 bytes rolls after
        // 4000 seconds but not after 100. A file of 1000000 bytes or more rolls whatever its age.
        if (static_cast<uint64_t>(size) < switchSize_) {
            if (size == 0) return;
            if (static_cast<double>(history::now() - lastSwitch_) < switchTime_) return;
        }
        // Applies to both the size and the age case, so an idle table does not pile up rolled
        // files that hold only a header.
        if (isOnlyheader()) return;
        switchFile();
    });
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::switchIfNecessary exit");
}

// Registers switchIfNecessary to run every pollFrequency_ seconds. Called before logInitialize,
// the frequency would still be 0 and the check would run just once.
long PerfLogger::startup() {
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::startup enter");
    typedef ThreadInfoImpl0<PerfLogger, void (PerfLogger::*)()> Check;
    // An interval of 0 is the timer service's one-shot run.
    timerId_ = PeriodicManagerSingleton::instance()->registerMethod(
        Ref<ThreadInfoImplBase>(new Check(this, &PerfLogger::switchIfNecessary)),
        ACE_Time_Value(static_cast<time_t>(pollFrequency_ < 0 ? 0 : pollFrequency_)));
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::startup exit");
    return timerId_;
}

void PerfLogger::cleanup() {
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::cleanup enter");
    // Guarded without logged(), because the caller is to find the failure as the thread's last
    // error; logged() would delete it.
    vor::runGuarded("PerfLogger", __LINE__, [&]() -> int32_t {
        if (timerId_ != -1) PeriodicManagerSingleton::instance()->unregisterMethod(timerId_);
        // Keeps the destructor from unregistering the same timer id a second time.
        timerId_ = -1;
        // Called directly, so the size, age and header-only tests of the periodic check do not
        // apply. On success a new live file with just the header is left open, and the destructor
        // closes it.
        switchFile();
        return 0;
    });
    LOG4CXX_DEBUG(perfLoggerLogger(), "PerfLogger::cleanup exit");
}
