#ifndef BAX_VORFILECACHE_H
#define BAX_VORFILECACHE_H

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>

class ACE_Message_Block;

// The process-wide cache of repository files: whole contents as counted
// message blocks, bounded by a total of bytes (least recently used first out)
// and forgotten after an idle time-out. Writes and invalidations of cached
// files go through it too, so a cached copy never outlives a rewrite. Every
// file operation holds the cache's lock for its whole run, disk traffic
// included. Logs on "repository.cachefile".
class VorFileCache {
public:
    // Seconds since 1970, as the cache reads its clock.
    typedef std::function<time_t()> Clock;

    // The process-wide cache, made on first use with 200 MB and 60 s.
    static VorFileCache* instance();
    // The cache key of a path: the 32-bit PJW hash of its bytes.
    static uint32_t keyOf(const ACE_CString& path);

    // An empty cache of 200 MB and 60 s. The process-wide one reads the
    // system clock; a test may hand in its own.
    explicit VorFileCache(Clock clock = Clock());
    virtual ~VorFileCache();
    VorFileCache(const VorFileCache&) = delete;
    VorFileCache& operator=(const VorFileCache&) = delete;

    // 1 to 2000 MB sets the capacity (INFO 85019); other values are ignored.
    // Nothing is evicted before the next insertion.
    virtual void setCacheSize(int megabytes);
    // A positive number of seconds becomes the time-out (INFO 85020).
    virtual void setCacheTimeout(int seconds);
    // Drops every entry last used at least the time-out ago.
    virtual void cleanupCache();
    // Drops a cached copy of the path, then writes the block's unread bytes
    // as baxmanagerutils::createFile does; the data is not cached. 0 or -1.
    virtual int createFile(const ACE_CString& path, ACE_Message_Block* data, int openFlags);
    // 0 with *out a new reference to the file's whole contents (the caller
    // releases it); a hit copies nothing. -1 and *out unchanged on failure.
    virtual int readFile(const ACE_CString& path, ACE_Message_Block** out);
    // Drops a cached copy of the path; 0 whether or not it was cached.
    virtual int closeFile(const ACE_CString& path);

    uint64_t capacity() const { return capacity_; }
    int32_t timeout() const { return timeout_; }

private:
    // Entries are told apart by the whole path, not the key alone, so two
    // paths of one key never share contents (the key is only 32 bits).
    typedef std::pair<uint32_t, std::string> BlockKey;

    struct CacheEntry {
        uint64_t size;
        uint32_t key;
        time_t lastUse;
        std::string path;
    };

    int insertObject(const BlockKey& key, ACE_Message_Block* block);
    int removeObject(const BlockKey& key);
    void moveObjectToEnd(const BlockKey& key);
    time_t now() const;

    std::map<BlockKey, ACE_Message_Block*> blocks_;
    std::list<CacheEntry> uses_;  // oldest use first
    // Sizes are 64-bit: one file larger than 4 GiB must not wrap the sum.
    // The two settings are stored without the lock, as the service sets them
    // once at start-up.
    std::atomic<uint64_t> capacity_;
    // Changed under the lock; atomic since the entry lines print it before the lock is taken.
    std::atomic<uint64_t> currentSize_;
    std::atomic<int32_t> timeout_;
    ACE_Recursive_Thread_Mutex lock_;
    Clock clock_;
};

#endif
