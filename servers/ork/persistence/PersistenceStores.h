#ifndef ORK_PERSISTENCE_PERSISTENCESTORES_H
#define ORK_PERSISTENCE_PERSISTENCESTORES_H

#include "servers/ork/persistence/ConfigurationManager.h"
#include "profile/IApplicationProfile.h"
#include "profile/ISwapImageManager.h"
#include "profile/JournalRetryBackoff.h"
#include "common/logging/WarningPace.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The block stores of one persistence manager, one per store name, each on
// its own configuration, made from the application profile's settings. Built
// once by the constructor and only read afterwards, from any thread (but for
// the retry delay, the worker's own). Maps
// are in byte order of the store names.
class PersistenceStores {
public:
    typedef Ref<ISwapImageManager> (*StoreMaker)(const ACE_CString& storeName, const ConfigurationManager& configuration);
    typedef std::map<ACE_CString, Ref<ISwapImageManager>> StoreMap;

    // For each name in order: the profile's settings (0x89007d25 for a name
    // it does not have), its flushDataAsap, ioRetryDelay, application name and
    // profile GUID, the configuration's init (directory, geometry), then the
    // store. Errors pass to the caller.
    PersistenceStores(const std::vector<ACE_CString>& storeNames, const Ref<IApplicationProfile>& profile,
                      StoreMaker makeStore);

    // The named store; empty when there is none.
    Ref<ISwapImageManager> find(const ACE_CString& storeName) const;
    // The named configuration; null when there is none.
    const ConfigurationManager* configuration(const ACE_CString& storeName) const;
    // The configuration of the smallest store name; null when there is none.
    const ConfigurationManager* firstConfiguration() const;
    const StoreMap& stores() const { return stores_; }

    // Logs "<caller>" and message 35035 with the name at WARN, then raises
    // 0x890088d4 with the name: what a manager does for a store it does not have.
    [[noreturn]] static void raiseUnknownStore(const ACE_CString& storeName, const log4cxx::LoggerPtr& logger,
                                               const char* caller);

    // What a worker waits after a failed request. A store that lacked room
    // (message 35004): a short pause that doubles while the failures go on
    // (JournalRetryBackoff), since the request is queued again at once and
    // a store that stays full would otherwise keep the worker busy; a
    // request that succeeds brings the short pause back. Any other failure:
    // the first configuration's I/O retry delay, or 1 second without
    // configurations. trace tells which, kind naming the manager's stores
    // ("journaling", "paging"). Only the manager's one worker calls these.
    std::chrono::milliseconds retryDelay(int32_t lastErrorCode, const char* kind, std::string& trace);
    void requestSucceeded() { fullBackoff_.succeeded(); }
    // Resets every store in name order; a failure is logged at WARN on the
    // logger and dropped, and the others are still reset.
    void resetAll(const log4cxx::LoggerPtr& logger) const;
    void cleanupAll(bool removeFiles) const;
    // Logs a failed journal or paging request: the thread's last error (taken),
    // else the text and the code; at ERROR when the pace lets it through,
    // else at DEBUG.
    static void logRequestFailure(const log4cxx::LoggerPtr& logger, WarningPace& pace, int32_t result,
                                  const char* text);

private:
    std::map<ACE_CString, ConfigurationManager> configurations_;
    StoreMap stores_;
    JournalRetryBackoff fullBackoff_;
};

#endif
