/*
 * Deletes an application's history files, by age on a timer or all at once when forced.
 * Registering gives the periodic manager a callback that holds the configuration; timed and forced
 * removal both end in the three-argument removeHistory, which scans the directory and unlinks.
 * registrationLock_ guards the timer ids and the interval, removalLock_ lets one scan run at a
 * time, and runLock_ guards the record of passes under way. The periodic pass does not take
 * registrationLock_, so an unregistration can hold it while waiting for the pass to end.
 */
#include "servers/lum/registry/HistoryController.h"

#include "servers/lum/registry/DurableFile.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryErrors.h"
#include "common/sync/PeriodicManager.h"
#include "common/sync/ThreadInfo.h"
#include "servers/ork/history/TimeConverter.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

VOR_LOGGER(historyControllerLogger, "DataHistory.utils.HistoryController")

// The guarded result of a body, its failure logged at WARN and kept.
template <class Body>
int32_t guardedLogged(Body&& body) {
    // A raise becomes a negative result with the error left as the thread's last one; logging does
    // not take it, so the caller can still fetch it.
    const int32_t result = VOR_GUARDED(body);
    if (result < 0) vor::logLastError(historyControllerLogger(), log4cxx::Level::getWarn());
    return result;
}

bool directoryExists(const ACE_CString& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Broken-down UTC time as calendar seconds; both ages use this one rule.
time_t utcSeconds(std::tm time) { return ::timegm(&time); }

}  // namespace

HistoryController* HistoryController::instance() { return HistoryControllerSingleton::instance(); }

int32_t HistoryController::registerForPeriodicCleanup(Ref<IHistoryConfig> config) {
    const char* scope = "HistoryController::registerForPeriodicCleanup()";
    // A lock held by another thread is not waited for: the caller gets 1 at once, with nothing
    // registered and no error raised.
    std::unique_lock<std::recursive_mutex> guard(registrationLock_, std::try_to_lock);
    if (!guard.owns_lock()) return 1;
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " enter");
    const int32_t result = guardedLogged([&]() -> int32_t {
        const ACE_CString name = config->getApplicationName();
        Ref<ThreadInfoImplBase> callback = makeThreadInfo(this, &HistoryController::scheduledRemoveHistory, config);
        const long timerId = PeriodicManagerSingleton::instance()->registerMethod(callback, cleanupInterval_);
        if (timerId < 0) vor::throwError(history::HISTORY_REGISTER_FAILED, "", VOR_LOCATION, {name});
        LOG4CXX_DEBUG(historyControllerLogger(), scope << " Registered for periodic cleanup.");
        // Recorded only once the timer exists, so a refused registration leaves no entry behind.
        registrations_[name] = timerId;
        return 0;
    });
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " exit");
    return result;
}

int32_t HistoryController::unregisterFromPeriodicCleanup(Ref<IHistoryConfig> config) {
    std::unique_lock<std::recursive_mutex> guard(registrationLock_, std::try_to_lock);
    if (!guard.owns_lock()) return 1;
    return guardedLogged([&]() -> int32_t {
        const ACE_CString name = config->getApplicationName();
        auto found = registrations_.find(name);
        if (found == registrations_.end())
            vor::throwError(history::HISTORY_NOT_REGISTERED, "", VOR_LOCATION, {name});
        PeriodicManagerSingleton::instance()->unregisterMethod(found->second);
        registrations_.erase(found);
        // No run starts after the cancel; one under way ends first (unless
        // it is this thread's own, unregistering from inside it).
        std::unique_lock<std::mutex> runs(runLock_);
        // The registration lock stays held during this wait, so registering, unregistering or
        // setting the interval on another thread returns 1 until the pass ends. Without the thread
        // id test, a pass unregistering its own application would wait for itself forever.
        runEnded_.wait(runs, [&] {
            auto run = running_.find(name);
            return run == running_.end() || run->second == std::this_thread::get_id();
        });
        return 0;
    });
}

int32_t HistoryController::setCleanupInterval(const ACE_Time_Value& interval) {
    std::unique_lock<std::recursive_mutex> guard(registrationLock_, std::try_to_lock);
    if (!guard.owns_lock()) return 1;
    cleanupInterval_ = interval;
    return 0;
}

void HistoryController::scheduledRemoveHistory(Ref<IHistoryConfig> config) {
    const char* scope = "HistoryController::scheduledRemoveHistory()";
    const ACE_CString name = config->getApplicationName();
    {
        std::lock_guard<std::mutex> runs(runLock_);
        // Entered before any file is touched, so an unregistration from here on sees the pass and
        // waits.
        running_[name] = std::this_thread::get_id();
    }
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " enter");
    guardedLogged([&]() -> int32_t {
        // A raise for the session files skips the task files until the next firing.
        removeHistory(config, false, "session");
        removeHistory(config, false, "task");
        return 0;
    });
    // The timer has no caller to hand the error to; deleting it keeps it from lingering as this
    // thread's last error.
    delete vor::takeLastError();
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " exit");
    // Told under the lock: an unregistration that sees the run ended may
    // destroy the controller as soon as it has the lock back.
    std::lock_guard<std::mutex> runs(runLock_);
    running_.erase(name);
    runEnded_.notify_all();
}

int32_t HistoryController::removeHistory(Ref<IHistoryConfig> config) {
    const char* scope = "HistoryController::removeHistory()";
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " enter");
    const int32_t result = guardedLogged([&]() -> int32_t {
        // The first kind that raises ends the sequence: later kinds stay untouched and the caller
        // gets a negative result.
        removeHistory(config, true, "session");
        removeHistory(config, true, "task");
        removeHistory(config, true, ".sessionId");
        return 0;
    });
    LOG4CXX_DEBUG(historyControllerLogger(), scope << " exit");
    return result;
}

// Scans the directory once for one kind. For an application "app", kind "session" gives the base
// name "app_session.kelodb" and ".sessionId" gives "app.sessionId". A raise ends the scan, but
// files already unlinked stay deleted.
void HistoryController::removeHistory(Ref<IHistoryConfig> config, bool forced, const ACE_CString& kind) {
    const char* scope = "HistoryController::removeHistory(3 args) : ";
    std::lock_guard<std::recursive_mutex> guard(removalLock_);
    LOG4CXX_DEBUG(historyControllerLogger(), scope << "enter");
    const ACE_CString name = config->getApplicationName();
    const ACE_CString directory = config->getPath();
    const double lastingPeriod = config->getLastingPeriod();
    const ACE_CString baseName = kind == ".sessionId" ? name + ".sessionId" : name + "_" + kind + ".kelodb";
    const time_t now = ::time(nullptr);
    std::tm nowUtc;
    ::gmtime_r(&now, &nowUtc);
    const time_t currentTime = utcSeconds(nowUtc);

    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (!listing) {
        // Saved first, as the stat in directoryExists may overwrite errno.
        const int error = errno;
        if (!directoryExists(directory)) {
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "exit");
            return;
        }
        vor::throwError(history::HISTORY_LIST_FAILED, "", VOR_LOCATION, {name, lum::reasonText(error)});
    }
    while (dirent* entry = ::readdir(listing.get())) {
        const ACE_CString file(entry->d_name);
        double age = 0;
        // The current file has no stamp and qualifies only when forced; a periodic pass drops it
        // at the length test below. With the 18-character base "app_session.kelodb", a rotated
        // name needs at least 20 characters and a dot at index 18.
        if (!(forced && file == baseName)) {
            // Only "<base name>.<time stamp>" is a rotated file of this kind.
            if (file.length() <= baseName.length() + 1 || file.substring(0, baseName.length()) != baseName ||
                file[baseName.length()] != '.')
                continue;
            const ACE_CString stamp = file.substring(file.rfind('.') + 1);
            if (stamp.length() == 0) continue;
            std::tm fileUtc;
            // A stamp that does not parse is no error: the file is left alone, even in a forced
            // removal, and the scan goes on.
            const int32_t valid = VOR_GUARDED([&]() -> int32_t {
                TimeConverter::fromString(stamp, fileUtc);
                return 0;
            });
            if (valid < 0) {
                delete vor::takeLastError();
                continue;
            }
            const time_t fileTime = utcSeconds(fileUtc);
            age = std::difftime(currentTime, fileTime);
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "File time: <" << fileTime << ">, current time: <" << currentTime << "> ("
                                          << TimeConverter::toString(nowUtc).c_str() << "). Time diff: <" << age
                                          << ">.");
            // Both values are in seconds. With a lasting period of 3600, a file aged 3599 stays
            // and one aged exactly 3600 goes.
            if (!forced && lastingPeriod > age) continue;
        }
        const ACE_CString path = directory + "/" + file;
        if (forced)
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "Try to delete file: <" << path.c_str() << "> for forced delete.");
        else
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "Try to delete file: <" << path.c_str() << ">, Time diff: <" << age
                                          << "> exceeds lasting period: <" << lastingPeriod << ">.");
        if (::unlink(path.c_str()) == 0) {
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "Successfully deleted file: <" << path.c_str() << ">.");
            continue;
        }
        const int error = errno;
        struct stat status;
        // An entry that is already gone counts as deleted, whoever removed it. lstat looks at the
        // entry itself, so a dangling link still counts as present.
        if (::lstat(path.c_str(), &status) != 0) {
            LOG4CXX_DEBUG(historyControllerLogger(), scope << "Could not delete file " << path.c_str() << " - file no longer exists.");
            continue;
        }
        vor::throwError(history::HISTORY_DELETE_FAILED, "", VOR_LOCATION, {name, path, lum::reasonText(error)});
    }
    LOG4CXX_DEBUG(historyControllerLogger(), scope << "exit");
}
