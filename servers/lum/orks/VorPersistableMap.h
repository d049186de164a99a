#ifndef SERVERS_LUM_VORPERSISTABLEMAP_H
#define SERVERS_LUM_VORPERSISTABLEMAP_H

#include "common/persist/IPersistable.h"
#include "common/persist/VorPersister.h"

#include <ace/CDR_Stream.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

namespace persistmap {
constexpr int32_t CLOSE_FAILED = static_cast<int32_t>(0x8d00f619);         // 63001: path, reason
constexpr int32_t SHORT_WRITE = static_cast<int32_t>(0x8d00f61a);          // 63002: length, path
constexpr int32_t RENAME_FAILED = static_cast<int32_t>(0x8d00f61b);        // 63003: from, to, reason
constexpr int32_t TEMPORARY_NOT_REMOVED = static_cast<int32_t>(0x8d00f61c);  // 63004: path, reason
constexpr int32_t SHORT_READ = static_cast<int32_t>(0x8900f61d);           // 63005: size, path
constexpr int32_t BAD_POSITION_NAME = static_cast<int32_t>(0x8d00f61e);    // 63006: name
constexpr int32_t KEY_UNREADABLE = static_cast<int32_t>(0x8d00f61f);       // 63007
constexpr int32_t TEMPORARY_NOT_OPENED = static_cast<int32_t>(0x8d00f620);  // 63008: path, reason
constexpr int32_t FILE_NOT_OPENED = static_cast<int32_t>(0x8d00f621);      // 63009: path, reason
constexpr int32_t UNKNOWN_RECORD_TYPE = static_cast<int32_t>(0x8d00f622);  // 63010: type name
}  // namespace persistmap

// A map from text keys to records (IPersistable) kept in one file: what
// init finds in the file, changed in memory by add and remove, and written
// as a whole by commit. The file is one CDR stream: the byte-order octet (1,
// little-endian), then per record in key order the key and the record's
// fields, alignment counted from the start of the file.
//
// A commit writes "<file>.tmp" with the file mode, makes it durable and
// renames it over the file (VorPersister), so the file always holds the last
// good commit whole; a failed commit puts the map back to that content. A
// leftover ".tmp" is deleted by init. Keys are ordered byte-wise, a prefix
// first.
//
// Results: 0; 1 when the lock cannot be taken (nothing done); or a negative
// code, logged at WARN and left as the thread's last error. Every operation
// but getIterator runs under the map's recursive lock. Records stay alive
// while either the map or its last committed content holds them.
class VorPersistableMap {
public:
    typedef std::map<std::string, std::shared_ptr<IPersistable>> Records;
    typedef Records::const_iterator Iterator;
    // A deep copy: key to a clone the caller owns (releaseDeepCopy).
    typedef std::map<std::string, IPersistable*> Copy;

    VorPersistableMap();
    virtual ~VorPersistableMap();
    VorPersistableMap(const VorPersistableMap&) = delete;
    VorPersistableMap& operator=(const VorPersistableMap&) = delete;

    // Stores the record under the key, replacing one there. With ownership
    // the map deletes the record once nothing holds it any more.
    virtual int32_t add(const ACE_CString& key, IPersistable* record);
    // Drops the key's record; a missing key is no error.
    virtual int32_t remove(const ACE_CString& key);
    // byKey: the key's position (or the end); otherwise "BeginIterator" or
    // "EndIterator", any other name fails with 0x8d00f61e [name]. No lock:
    // not for use across another thread's changes.
    virtual int32_t getIterator(bool byKey, const ACE_CString& keyOrPosition, Iterator& iterator);
    // Creates the missing levels of the directory with directoryMode (a
    // failure is logged and the opening goes on), deletes a leftover
    // temporary file, then loads "<directory>/<fileName>", creating it empty
    // when missing. On failure the map stays empty.
    virtual int32_t init(bool ownsRecords, const ACE_CString& typeName, const ACE_CString& fileName,
                         const ACE_CString& directory, mode_t fileMode, mode_t directoryMode);
    virtual int32_t commit();
    // Fills copy (emptied first, without deleting) with clones of every record.
    virtual int32_t getDeepCopy(Copy& copy);
    // Deletes the clones of a deep copy; the keys stay with null records.
    virtual int32_t releaseDeepCopy(Copy& copy);
    // DEBUG enter and exit lines only.
    virtual int32_t printDebug();

    // The file image of the map's records (the caller owns nothing of it;
    // it stays valid until the next serialize or commit).
    const ACE_Message_Block* serialize();
    // Reads a file image into the last committed content (later keys win).
    // Raises 0x8d00f61f for a key or a record it cannot read whole, the
    // factory's error for a type it does not know.
    void deserialize(const ACE_Message_Block* image);

    const ACE_CString& getFilePath() const { return filePath_; }

private:
    std::shared_ptr<IPersistable> hold(IPersistable* record) const;
    void load();

    bool ownsRecords_ = true;
    ACE_CString typeName_;
    ACE_CString directory_;
    ACE_CString filePath_;
    ACE_CString temporaryPath_;
    mode_t fileMode_ = 0600;
    Records working_;
    Records committed_;
    ACE_Recursive_Thread_Mutex lock_;
    std::unique_ptr<ACE_OutputCDR> output_;
    VorPersister writer_;
};

#endif
