/*
 * Serves whole files from memory and falls back to disk on a miss, keeping two structures in step:
 * a map from path to block, and a list of uses ordered from oldest to newest. A hit moves its
 * entry to the end of the list; a miss evicts from the front until the new block fits. Writing or
 * closing a file drops its cached copy. Age is tested only in cleanupCache, so readFile still
 * serves an entry past the time-out until that sweep runs. The private helpers take no lock and
 * rely on the public methods holding it.
 */
#include "servers/repositoryService/bax/storage/VorFileCache.h"

#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>
#include <ace/OS_NS_time.h>
#include <ace/Singleton.h>
#include <log4cxx/logger.h>

#include <iterator>

namespace {

constexpr uint64_t MEGABYTE = 1048576;
constexpr uint64_t DEFAULT_CAPACITY = 200 * MEGABYTE;
constexpr int32_t DEFAULT_TIMEOUT = 60;
constexpr int MAX_CACHE_MEGABYTES = 2000;
constexpr int32_t MSG_CACHE_SIZE_SET = 85019;
constexpr int32_t MSG_CACHE_TIMEOUT_SET = 85020;

VOR_LOGGER_REF(vorFileCacheLogger, "repository.cachefile")

ACE_CString catalogueText(int32_t messageId, int value) {
    // Used for log lines only: when the catalogue gives no text, "ERROR" is logged and the
    // setting, stored beforehand, still applies.
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, vor::ArgList{toString(value)}, text) < 0) text = "ERROR";
    return text;
}

}  // namespace

VorFileCache* VorFileCache::instance() { return ACE_Singleton<VorFileCache, ACE_Recursive_Thread_Mutex>::instance(); }

// Linux adaptation: ACE 7's string hash is 64-bit on this platform, so the
// 32-bit PJW hash (ACE's routine, char by char) is computed here.
uint32_t VorFileCache::keyOf(const ACE_CString& path) {
    // Each step shifts in four bits, then folds the top four back into bits 4 to 7 and clears
    // them, so the result stays below 2^28. Different paths can meet: "ar" gives 1261 * 16 + 1482
    // = 21658, and "bb" gives 1274 * 16 + 1274 = 21658. This is why the block key also carries the
    // path.
    uint32_t hash = 0;
    const char* bytes = path.c_str();
    for (size_t i = 0; i < path.length(); ++i) {
        const char c = bytes[i];
        hash = (hash << 4) + static_cast<uint32_t>(c * 13);
        const uint32_t high = hash & 0xf0000000u;
        if (high) {
            hash ^= high >> 24;
            hash ^= high;
        }
    }
    return hash;
}

VorFileCache::VorFileCache(Clock clock)
    : capacity_(DEFAULT_CAPACITY), currentSize_(0), timeout_(DEFAULT_TIMEOUT), clock_(std::move(clock)) {}

VorFileCache::~VorFileCache() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    // Only the cache's own references are given up; blocks already handed to callers stay valid
    // until they release them.
    for (auto& cached : blocks_)
        if (cached.second) cached.second->release();
    blocks_.clear();
    uses_.clear();
}

// An empty clock, the constructor's default, means the system time.
time_t VorFileCache::now() const { return clock_ ? clock_() : ACE_OS::time(nullptr); }

void VorFileCache::setCacheSize(int megabytes) {
    // Both ends are accepted, so 2000 gives 2,097,152,000 bytes.
    if (megabytes < 1 || megabytes > MAX_CACHE_MEGABYTES) return;
    capacity_ = static_cast<uint64_t>(megabytes) * MEGABYTE;
    LOG4CXX_INFO(vorFileCacheLogger(), "VorFileCache::setCacheSize: " << catalogueText(MSG_CACHE_SIZE_SET, megabytes).c_str());
}

void VorFileCache::setCacheTimeout(int seconds) {
    if (seconds <= 0) return;
    timeout_ = seconds;
    LOG4CXX_INFO(vorFileCacheLogger(), "VorFileCache::setCacheTimeout: " << catalogueText(MSG_CACHE_TIMEOUT_SET, seconds).c_str());
}

int VorFileCache::readFile(const ACE_CString& path, ACE_Message_Block** out) {
    static const char* const scope = "VorFileCache::readFile";
    const BlockKey key(keyOf(path), std::string(path.c_str(), path.length()));
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " file='" << path.c_str() << "' key='" << key.first
                                  << "' capacity='" << capacity_.load() << "' cache size='" << currentSize_.load()
                                  << "'");
    // Held across the disk read too, so two threads missing the same path read it once: the second
    // finds the block the first inserted.
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (!guard.locked()) return -1;

    auto cached = blocks_.find(key);
    if (cached == blocks_.end()) {
        // A local pointer is filled first because the disk read may set its result to null on
        // failure, while the caller's *out must stay unchanged.
        ACE_Message_Block* block = nullptr;
        if (baxmanagerutils::readFile(path, &block) != 0) return -1;
        LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": " << scope << " read file from disk: " << path.c_str());
        // The cache takes over the reference from the disk read, and the caller gets a duplicate
        // of its own. Duplicates share the same bytes, so a caller must not write into them.
        insertObject(key, block);
        *out = block->duplicate();
    } else {
        LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": " << scope << " read file from cache: " << path.c_str());
        // Changes only the list of uses, so the map iterator is still valid for the duplicate
        // below.
        moveObjectToEnd(key);
        *out = cached->second->duplicate();
    }
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << " file='" << path.c_str() << "' key='" << key.first
                                  << "' capacity='" << capacity_.load() << "' cache size='" << currentSize_.load()
                                  << "'");
    return 0;
}

int VorFileCache::createFile(const ACE_CString& path, ACE_Message_Block* data, int openFlags) {
    static const char* const scope = "VorFileCache::createFile";
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " file='" << path.c_str() << "' data size='"
                                  << (data ? data->length() : 0) << "' capacity='" << capacity_.load()
                                  << "' cache size='" << currentSize_.load() << "'");
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (!guard.locked()) return -1;
    // Dropped before the write and under the same lock, so no reader can pick up the old copy in
    // between. A result of -1 only means the path was not cached. If the write then fails, the
    // next read goes to disk.
    removeObject(BlockKey(keyOf(path), std::string(path.c_str(), path.length())));
    return baxmanagerutils::createFile(path, data, openFlags);
}

int VorFileCache::closeFile(const ACE_CString& path) {
    static const char* const scope = "VorFileCache::closeFile";
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " file='" << path.c_str());
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (!guard.locked()) return -1;
    removeObject(BlockKey(keyOf(path), std::string(path.c_str(), path.length())));
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << " file='" << path.c_str());
    return 0;
}

void VorFileCache::cleanupCache() {
    static const char* const scope = "VorFileCache::cleanupCache";
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (!guard.locked()) return;
    // Read once, so the whole sweep measures age against the same moment.
    const time_t current = now();
    for (auto entry = uses_.begin(); entry != uses_.end();) {
        // Taken before the removal, since erasing a list element invalidates only iterators to
        // that element.
        auto next = std::next(entry);
        // With a time-out of 60, an entry last used at 1000 stays at 1059 and goes at 1060.
        if (current - entry->lastUse >= timeout_) {
            LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": " << scope << ": Removing object from list. Key is " << entry->key);
            // The removal erases this entry (the first of its key); the walk
            // goes on from the one after it.
            removeObject(BlockKey(entry->key, entry->path));
        }
        entry = next;
    }
}

// The key must not be cached yet, since the map slot is overwritten without releasing what it
// held; readFile ensures this by calling only after a miss under the lock.
int VorFileCache::insertObject(const BlockKey& key, ACE_Message_Block* block) {
    static const char* const scope = "VorFileCache::insertObject";
    const uint64_t size = block->length();
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " key='" << key.first << "' data size='" << size
                                  << "' capacity='" << capacity_.load() << "' cache size='" << currentSize_.load()
                                  << "'");
    // A total equal to the capacity still fits. With 200 MB allowed, 190 in use and 30 arriving,
    // dropping a 15 MB entry leaves 205, so the next oldest goes too.
    while (capacity_ < currentSize_ + size) {
        // Reached when the file alone exceeds the capacity: it is cached all the same, and the
        // next insertion evicts it.
        if (uses_.empty()) {
            currentSize_ = 0;
            break;
        }
        const CacheEntry& oldest = uses_.front();
        // An entry without a block is taken off the list directly; otherwise the loop would meet
        // it at the front forever.
        if (removeObject(BlockKey(oldest.key, oldest.path)) < 0) uses_.pop_front();
    }
    blocks_[key] = block;
    // The size is stored with the entry so that removal subtracts exactly what was added here.
    uses_.push_back(CacheEntry{size, key.first, now(), key.second});
    currentSize_ += size;
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << " key='" << key.first << "' data size='" << size
                                  << "' capacity='" << capacity_.load() << "' cache size='" << currentSize_.load()
                                  << "'");
    return 0;
}

// Returns 0 when the block and its use entry are both gone, and -1 when either was not found. The
// key must not refer into the map, because it is still compared after the map entry is erased.
int VorFileCache::removeObject(const BlockKey& key) {
    static const char* const scope = "VorFileCache::removeObject";
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " key='" << key.first << "' cache size='"
                                  << currentSize_.load() << "'");
    auto cached = blocks_.find(key);
    if (cached == blocks_.end()) return -1;
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": " << scope << " find key='" << key.first << "'");
    if (cached->second) cached->second->release();
    blocks_.erase(cached);
    // The list has no index, so finding the entry takes a walk over it; hash and path must both
    // match.
    for (auto entry = uses_.begin(); entry != uses_.end(); ++entry) {
        if (entry->key != key.first || entry->path != key.second) continue;
        currentSize_ -= entry->size;
        uses_.erase(entry);
        LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << ", new cache size='" << currentSize_.load() << "'");
        return 0;
    }
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << " can not find in list, key='" << key.first << "'");
    return -1;
}

void VorFileCache::moveObjectToEnd(const BlockKey& key) {
    static const char* const scope = "VorFileCache::moveObjectToEnd";
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Enter " << scope << " key='" << key.first << "'");
    for (auto entry = uses_.begin(); entry != uses_.end(); ++entry) {
        if (entry->key != key.first || entry->path != key.second) continue;
        // Copied out before the erase destroys the entry. The size carries over and only the time
        // is renewed, so the total needs no change.
        CacheEntry moved{entry->size, entry->key, now(), entry->path};
        uses_.erase(entry);
        // Appending keeps the least recently used entry at the front, where insertObject starts
        // evicting.
        uses_.push_back(std::move(moved));
        LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": " << scope << " move to last, key='" << key.first << "'");
        return;
    }
    LOG4CXX_DEBUG(vorFileCacheLogger(), scope << ": Exit " << scope << " can not find in list, key='" << key.first << "'");
}
