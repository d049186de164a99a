#ifndef ORK_PERSISTENCE_CONFIGURATIONMANAGER_H
#define ORK_PERSISTENCE_CONFIGURATIONMANAGER_H

#include "profile/PagingConfiguration.h"

#include <ace/SString.h>

#include <cstdint>

// The settings and derived geometry of one paging or journaling store.
// Built by the store's owner with the store's settings, given four values of
// the application profile through the setters, then init derives the block
// size on disk, the media elements and their blocks, and makes the store's
// directory. Read-only (and readable from any thread) after init; copyable.
class ConfigurationManager {
public:
    ConfigurationManager(const ACE_CString& storeName, const PagingConfiguration& settings);
    ConfigurationManager(const ConfigurationManager&) = default;
    ConfigurationManager& operator=(const ConfigurationManager&) = default;
    virtual ~ConfigurationManager() = default;

    void setFlushDataAsap(bool flush) { flushDataAsap_ = flush; }
    void setIoRetryDelay(int32_t seconds) { ioRetryDelay_ = seconds; }
    void setApplicationName(const ACE_CString& name) { applicationName_ = name; }
    void setProfileGuid(const ACE_CString& guid) { profileGuid_ = guid; }

    // Derives the geometry in exact 64-bit arithmetic and makes the directory
    // (mode 0775). Throws VorException: 0x890088d5 (cause text, application)
    // when the directory cannot be made, 0x890088e2 (block size, store,
    // largest) for a block size of 0 or one whose block would not fit a
    // rolling sub-file.
    void init();

    int32_t getPmeType() const { return pmeType_; }
    uint32_t getPmes() const { return pmes_; }
    uint32_t getBlocksPerPme() const { return blocksPerPme_; }
    uint32_t getBlocksInLastPme() const { return blocksInLastPme_; }
    // Payload plus the 32-byte block footer.
    uint32_t getRealBlockSize() const { return realBlockSize_; }
    uint32_t getPayloadSize() const { return payloadSize_; }
    // Bytes of one element file; of one sub-file for the rolling type.
    uint64_t getPmeSize() const { return pmeSize_; }
    uint64_t getTotalUsableDiskSpace() const { return totalUsableDiskSpace_; }
    // "<directory><application>.<GUID><store suffix>"; elements add ".<index>".
    ACE_CString getFileName() const { return fileName_; }
    bool getFlushDataAsap() const { return flushDataAsap_; }
    int32_t getIoRetryDelay() const { return ioRetryDelay_; }
    const ACE_CString& getApplicationName() const { return applicationName_; }
    const ACE_CString& getProfileGuid() const { return profileGuid_; }
    // The settings' priority of an operation (0 read, 1 write, 2 remove) in a
    // paging mode (0 normal, 1 fast, 2 fastest); raises 0x890088d1 or 0x890088d2.
    int32_t getPriority(int32_t mode, int32_t operation) const { return settings_.getPriority(mode, operation); }

private:
    void makeDirectory() const;

    ACE_CString storeName_;
    ACE_CString directory_;
    int32_t pmeType_ = 0;
    uint32_t pmes_ = 0;
    uint32_t blocksPerPme_ = 0;
    uint32_t blocksInLastPme_ = 0;
    uint32_t realBlockSize_ = 0;
    uint32_t payloadSize_ = 0;
    uint64_t pmeSize_ = 0;
    ACE_CString applicationName_;
    ACE_CString fileName_;
    ACE_CString profileGuid_;
    PagingConfiguration settings_;
    bool flushDataAsap_ = false;
    int32_t ioRetryDelay_ = 0;
    uint64_t totalUsableDiskSpace_ = 0;
};

#endif
