#ifndef BAX_APPSTOREWORK_H
#define BAX_APPSTOREWORK_H

#include "servers/repositoryService/bax/deployment/AppWork.h"
#include "interfaces/marshal/ArgumentKinds.h"

class IndexFile;

// addPackage: one chunk of an application package upload. Chunk flag 0
// starts the upload's temporary file afresh, any other value appends, and
// 1 (the last chunk) makes it the package's file and its next version.
class AppAddModuleWork : public AppWork {
public:
    AppAddModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer, int32_t chunkFlag,
                     const ACE_CString& packageName, const ACE_CString& userName, const ACE_CString& fileName,
                     const ACE_CString& consumerId, const ACE_CString& packageType,
                     corvCDRMarshal::Owned<ACE_Message_Block> data);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    void store();
    void commit(const ACE_CString& directory, const ACE_CString& temporary);

    int32_t chunkFlag_;
    ACE_CString packageName_;
    ACE_CString userName_;
    ACE_CString fileName_;
    ACE_CString consumerId_;
    ACE_CString packageType_;
    corvCDRMarshal::Owned<ACE_Message_Block> data_;
    // The key as far as it was built, for the failure audit.
    ACE_CString key_;
};

// removePackage: marks the package's entry removed, deletes its folder and
// drops the package's installation records.
class AppRemoveModuleWork : public AppWork {
public:
    AppRemoveModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& packageName,
                        const ACE_CString& userName, const ACE_CString& consumerId, const ACE_CString& packageType);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    void remove();

    ACE_CString packageName_;
    ACE_CString userName_;
    ACE_CString consumerId_;
    ACE_CString packageType_;
    ACE_CString key_;
};

#endif
