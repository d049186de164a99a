#include "profile/SessionMetadataConfig.h"

#include "common/wire/CdrInput.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventNotification.h"
#include "profile/IJERequestAcceptor.h"
#include "profile/ISwimLookupService.h"
#include "base/KeloI18n.h"
#include "profile/PagingAttributes.h"
#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const char* const STORE_NAME = "JournalingSessionTagConfig";
const uint32_t ENTRY_VERSION = 4;
const int32_t JOURNALING_FAILED = 75038;
const int32_t ENTRY_TOO_LONG = profile_error::JOURNAL_ENTRY_TOO_LONG;
const int32_t ENTRY_INCOMPLETE = profile_error::JOURNAL_ENTRY_INCOMPLETE;

VOR_LOGGER(sessionMetadataConfigLogger, "servers.common.utils.SessionMetadataConfig")

uint64_t joinCookie(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

// The catalogue text of an error with its arguments; empty when there is none.
ACE_CString catalogueText(const IVorErrorInfo* error) {
    if (!error) return ACE_CString();
    return vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments());
}

Ref<ISwapImageManager> findStore(ISwimLookupService* lookup) {
    if (!lookup) throw std::invalid_argument("SessionMetadataConfig: no store lookup");
    Ref<ISwapImageManager> store;
    int32_t result = lookup->getSwim(STORE_NAME, store);
    if (result < 0) vor::raiseLastError(result, VOR_LOCATION);
    if (!store) throw std::invalid_argument("SessionMetadataConfig: no store JournalingSessionTagConfig");
    return store;
}

}  // namespace

SessionMetadataConfig::SessionMetadataConfig(const ACE_CString& sessionTag)
    : sessionTag_(sessionTag), priority_(0), cookie_(ISwapImageManager::NO_ENTRY),
      output_(ACE_CDR::DEFAULT_BUFSIZE, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN) {}

SessionMetadataConfig::SessionMetadataConfig(uint32_t cookieLow, uint32_t cookieHigh)
    : priority_(0), cookie_(joinCookie(cookieLow, cookieHigh)),
      output_(ACE_CDR::DEFAULT_BUFSIZE, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN) {}

void SessionMetadataConfig::setPriority(uint32_t priority) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    priority_ = priority;
}

bool SessionMetadataConfig::getPriority(uint32_t& priority) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (priority_ == 0) return false;
    priority = priority_;
    return true;
}

bool SessionMetadataConfig::hasPriority() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return priority_ != 0;
}

int32_t SessionMetadataConfig::onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    bool lasting = false;
    std::chrono::milliseconds delay(0);
    int32_t result;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        result = VOR_GUARDED([&]() -> int32_t {
            writeEntry(lookup, lasting);
            return 0;
        });
        if (result >= 0) {
            backoff_.succeeded();
            return 0;
        }
        reportJournalFailure();
        if (lasting) return result;
        delay = backoff_.failed();
    }
    if (manager)
        retryLater(delay, [&](const Ref<IJournalable>& self) { return manager->queueRequest(self, true); });
    return result;
}

int32_t SessionMetadataConfig::onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    uint64_t cookie;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        cookie = cookie_;
    }
    if (cookie == ISwapImageManager::NO_ENTRY) return 0;

    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<ISwapImageManager> store = findStore(lookup);
        int32_t removed = store->remove(cookie);
        if (removed < 0) vor::raiseLastError(removed, VOR_LOCATION);
        return 0;
    });
    std::chrono::milliseconds delay(0);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (result >= 0) {
            // The store leaves the cookie as it was; forget it so that a
            // later write makes a new entry instead of landing in the freed block.
            if (cookie_ == cookie) cookie_ = ISwapImageManager::NO_ENTRY;
            backoff_.succeeded();
            return 0;
        }
        delay = backoff_.failed();
    }
    vor::logLastError(sessionMetadataConfigLogger(), log4cxx::Level::getWarn());
    if (manager)
        retryLater(delay, [&](const Ref<IJournalable>& self) { return manager->requestDelete(self, false); });
    return result;
}

int32_t SessionMetadataConfig::deserialize(const ACE_Message_Block* entry) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return VOR_GUARDED([&]() -> int32_t {
        if (!entry) vor::throwError(ENTRY_INCOMPLETE, "", VOR_LOCATION, vor::ArgList{toString(cookie_)});
        ACE_InputCDR input(entry, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        ACE_CDR::ULong version = 0;
        ACE_CString tag;
        ACE_CDR::ULong priority = 0;
        input.read_ulong(version);
        if (input.good_bit()) vor::readText(input, tag);
        if (input.good_bit()) input.read_ulong(priority);
        if (!input.good_bit()) vor::throwError(ENTRY_INCOMPLETE, "", VOR_LOCATION, vor::ArgList{toString(cookie_)});
        sessionTag_ = tag;
        priority_ = priority;
        return 0;
    });
}

void SessionMetadataConfig::writeEntry(ISwimLookupService* lookup, bool& lasting) {
    output_.reset();
    output_.write_ulong(ENTRY_VERSION);
    output_.write_string(sessionTag_);
    output_.write_ulong(priority_);
    if (!output_.good_bit()) throw std::bad_alloc();

    const size_t length = output_.total_length();
    ACE_Message_Block message(length);
    for (const ACE_Message_Block* block = output_.begin(); block; block = block->cont())
        message.copy(block->rd_ptr(), block->length());

    Ref<ISwapImageManager> store = findStore(lookup);
    if (length > store->getBlockSize()) {
        lasting = true;
        vor::throwError(ENTRY_TOO_LONG, "", VOR_LOCATION,
                        vor::ArgList{sessionTag_, toString(static_cast<unsigned long>(length)),
                                     toString(store->getBlockSize()), STORE_NAME});
    }
    PagingAttributes attributes(true);
    int32_t written = store->write(&message, static_cast<uint32_t>(length), attributes, cookie_);
    if (written < 0) vor::raiseLastError(written, VOR_LOCATION);
}

void SessionMetadataConfig::reportJournalFailure() {
    // The catalogue and the event library may set errors of their own; the
    // journal error must stay the thread's last error for the caller.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ACE_CString errorText = catalogueText(error.get());
    ACE_CString message = vor::formatMessage(JOURNALING_FAILED, sessionTag_, errorText);
    if (message.length() == 0) message = "ERROR";
    LOG4CXX_WARN(sessionMetadataConfigLogger(), message.c_str());
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(JOURNALING_FAILED, sessionTag_, errorText));
    vor::setLastError(error.release());
}

template <class Queue>
void SessionMetadataConfig::retryLater(std::chrono::milliseconds delay, Queue queue) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    std::this_thread::sleep_for(delay);
    Ref<IJournalable> self(this);
    if (queue(self) < 0) vor::logLastError(sessionMetadataConfigLogger(), log4cxx::Level::getError());
    vor::setLastError(error.release());
}
