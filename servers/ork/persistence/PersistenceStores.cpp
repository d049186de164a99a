/*
 * Sets up one block store per name and answers for them afterwards. The constructor fills two maps
 * under the same names, first the configuration and then the store made on it; the lookups and the
 * store-wide calls read those maps. After a failed request, logRequestFailure records the error
 * and retryDelay says how long to wait, while requestSucceeded ends the growing pause for a full
 * store.
 */
#include "servers/ork/persistence/PersistenceStores.h"

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "profile/PagingConfiguration.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "base/VorException.h"

#include <memory>
#include <sstream>

PersistenceStores::PersistenceStores(const std::vector<ACE_CString>& storeNames,
                                     const Ref<IApplicationProfile>& profile, StoreMaker makeStore) {
    for (const ACE_CString& name : storeNames) {
        PagingConfiguration settings;
        profile->getPagingConfiguration(name, settings);
        ConfigurationManager configuration(name, settings);
        configuration.setFlushDataAsap(profile->isFlushDataAsap());
        configuration.setIoRetryDelay(static_cast<int32_t>(profile->getIoRetryDelay()));
        configuration.setApplicationName(profile->getApplicationName());
        configuration.setProfileGuid(profile->getApplicationProfileGuid());
        // init runs after the setters and before the copy into the map, so both the kept
        // configuration and its store see the results.
        configuration.init();
        // The store is made on the map's own copy, because the local one dies at the end of this
        // pass. Map entries do not move when further names are added. A repeated name replaces the
        // earlier configuration and store.
        const ConfigurationManager& kept = configurations_.insert_or_assign(name, configuration).first->second;
        stores_[name] = makeStore(name, kept);
    }
}

Ref<ISwapImageManager> PersistenceStores::find(const ACE_CString& storeName) const {
    StoreMap::const_iterator found = stores_.find(storeName);
    return found == stores_.end() ? Ref<ISwapImageManager>() : found->second;
}

const ConfigurationManager* PersistenceStores::configuration(const ACE_CString& storeName) const {
    // The result points into the map, so it is good only while this object lives.
    std::map<ACE_CString, ConfigurationManager>::const_iterator found = configurations_.find(storeName);
    return found == configurations_.end() ? nullptr : &found->second;
}

const ConfigurationManager* PersistenceStores::firstConfiguration() const {
    return configurations_.empty() ? nullptr : &configurations_.begin()->second;
}

void PersistenceStores::raiseUnknownStore(const ACE_CString& storeName, const log4cxx::LoggerPtr& logger,
                                          const char* caller) {
    LOG4CXX_WARN(logger, caller << vor::formatMessage(persist_message::STORE_NAME_NOT_FOUND, storeName).c_str());
    vor::throwError(persist_error::STORE_NOT_FOUND, "", VOR_LOCATION, vor::ArgList{storeName});
}

std::chrono::milliseconds PersistenceStores::retryDelay(int32_t lastErrorCode, const char* kind, std::string& trace) {
    std::ostringstream text;
    std::chrono::milliseconds delay(1000);
    if (vor::messageId(lastErrorCode) == vor::messageId(persist_error::STORE_FULL)) {
        delay = fullBackoff_.failed();
        text << " Last error was not an I/O error." << " Delaying for <" << delay.count() << "> milliseconds.";
    } else if (const ConfigurationManager* first = firstConfiguration()) {
        const int32_t seconds = first->getIoRetryDelay();
        // A negative setting counts as 0: -5 gives no wait, 30 gives 30 seconds. This branch
        // leaves the full-store pause as it stands.
        delay = std::chrono::seconds(seconds > 0 ? seconds : 0);
        text << " delaying for <" << (seconds > 0 ? seconds : 0) << "> seconds.";
    } else {
        text << " no " << kind << " types found.  Delaying 1 second.";
    }
    trace = text.str();
    return delay;
}

void PersistenceStores::resetAll(const log4cxx::LoggerPtr& logger) const {
    for (const auto& store : stores_) {
        if (store.second->reset() >= 0) continue;
        // Taking the error keeps one store's failure from being reported again for the next.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(logger, log4cxx::Level::getWarn(), *error);
    }
}

void PersistenceStores::cleanupAll(bool removeFiles) const {
    for (const auto& store : stores_) store.second->cleanup(removeFiles);
}

void PersistenceStores::logRequestFailure(const log4cxx::LoggerPtr& logger, WarningPace& pace, int32_t result,
                                          const char* text) {
    // Taken even when the entry only goes out at DEBUG, so that it does not linger on the thread.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    const log4cxx::LevelPtr level = pace.due() ? log4cxx::Level::getError() : log4cxx::Level::getDebug();
    if (error)
        vor::logError(logger, level, *error);
    else
        LOG4CXX_LOG(logger, level, text << result);
}
