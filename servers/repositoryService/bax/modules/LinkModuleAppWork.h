#ifndef BAX_LINKMODULEAPPWORK_H
#define BAX_LINKMODULEAPPWORK_H

#include "servers/repositoryService/bax/modules/ModuleWork.h"

// linkModuleApplication: adds the application to a live module's links
// (flag not 0) or takes its first occurrence away (flag 0); the entry is
// rewritten, and so moved to the end of the index, either way. Answers
// linkModuleApplicationResp.
class LinkModuleAppWork : public ModuleWork {
public:
    LinkModuleAppWork(RepositoryService* service, IRepositoryRespClient* answer, int32_t linkFlag,
                      const ACE_CString& applicationName, const ACE_CString& moduleName,
                      const ACE_CString& consumerId, const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    void link();

    int32_t linkFlag_;
    ACE_CString applicationName_;
    ACE_CString moduleName_;
    ACE_CString consumerId_;
    ACE_CString userName_;
};

#endif
