#ifndef BAX_MODULESTOREWORK_H
#define BAX_MODULESTOREWORK_H

#include "servers/repositoryService/bax/modules/ModuleWork.h"

#include "interfaces/marshal/ArgumentKinds.h"

// addModule: one chunk of a module upload into the connection's consumer
// area (position 0 starts the upload, 1 commits it as the next version, any
// other value is appended), or, without a consumer id, the whole module
// replaced in the root area at once. Answers addModuleResp with the new
// version after a commit. Audits 85026 on a commit, 85027 on a failure.
class AddModuleWork : public ModuleWork {
public:
    AddModuleWork(RepositoryService* service, IRepositoryRespClient* answer, int32_t position,
                  const ACE_CString& moduleName, const ACE_CString& fileName,
                  corvCDRMarshal::Owned<ACE_Message_Block> data, const ACE_CString& consumerId,
                  const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    void storeChunk();
    void commit(const ACE_CString& area, const ACE_CString& moduleDirectory, const ACE_CString& temporary);
    void storeWhole();

    int32_t position_;
    ACE_CString moduleName_;
    ACE_CString userName_;
    ACE_CString fileName_;
    ACE_CString consumerId_;
    corvCDRMarshal::Owned<ACE_Message_Block> data_;
    // The new version as far as it was computed (also for a failed answer).
    ACE_CString version_;
};

// removeModule: marks the module's entry removed and deletes its directory;
// a linked module stays. Audits 85028 or 85029.
class RemoveModuleWork : public ModuleWork {
public:
    RemoveModuleWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& moduleName,
                     const ACE_CString& consumerId, const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    void remove();

    ACE_CString moduleName_;
    ACE_CString consumerId_;
    ACE_CString userName_;
};

#endif
