#ifndef SERVERS_LUM_FILECONFIGSTORAGE_H
#define SERVERS_LUM_FILECONFIGSTORAGE_H

#include "ConfigStorage.h"

// The profile store on disk:
//   <profile directory>/<status>/<name>.xml
//   <profile directory>/pendingCleanup/default/<name>.<GUID>.xml
// Every profile is written whole or not at all: the document goes to
// "<name>.saving" (or "<name>.<GUID>.saving") beside the target, mode 0600,
// is synced, renamed over the target and the directory synced, so a crash
// or a full disk leaves the previous profile. A move across file systems
// copies the same way and then removes the source. No mutex: callers keep
// operations on one application apart.
class FileConfigStorage : public ConfigStorage {
public:
    // schemaLocation: empty (well-formedness only) or "namespace location".
    FileConfigStorage(const ACE_CString& profileDirectory, const ACE_CString& schemaLocation);

    int32_t deleteApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory) override;
    int32_t moveApplicationProfile(const ACE_CString& name, const ACE_CString& fromSubDirectory,
                                   const ACE_CString& toSubDirectory) override;
    void reservedSlot2(const ACE_CString&, const ACE_CString&) override {}
    void reservedSlot3(const ACE_CString&, const ACE_CString&) override {}
    void init() override;
    // Keeps the stored "/Profile/Version" when the new text has none.
    int32_t saveApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory,
                                   const ACE_CString& profile) override;
    void readApplicationProfile(const ACE_CString& name, ACE_CString& profile) override;
    // Entries ending exactly in ".xml"; one that cannot be read is logged and skipped.
    void loadAllApplications(const ACE_CString& subDirectory, ProfileMap& profiles) override;
    int32_t validateApplicationProfile(const ACE_CString& profile) override;
    int32_t addAppProfileToCleanupDir(Ref<IApplication> application) override;
    int32_t removeAppProfileFromCleanupDir(Ref<IApplication> application) override;
    // Entries whose path holds ".xml" anywhere.
    int32_t retrieveAppCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) override;
    int32_t updateApplicationProfileGuid(ACE_CString& profile, const ACE_CString& guid) override;

    const ACE_CString& getSchemaLocation() const { return schemaLocation_; }

private:
    ACE_CString cleanupDirectory() const;
    // Parses (validating against the schema location) and writes the
    // document whole in place of the file; raises.
    void writeProfileFile(const ACE_CString& profile, const ACE_CString& directory, const ACE_CString& fileName);
    // Deletes the file or returns 0xc80061c2.
    int32_t deleteFile(const char* scope, const ACE_CString& path);

    const ACE_CString profileDirectory_;
    const ACE_CString schemaLocation_;
};

#endif
