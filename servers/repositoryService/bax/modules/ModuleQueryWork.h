#ifndef BAX_MODULEQUERYWORK_H
#define BAX_MODULEQUERYWORK_H

#include "servers/repositoryService/bax/modules/ModuleWork.h"

#include <utility>
#include <vector>

// getModuleList: the modules of the connection's consumer area, of the root
// area (empty consumer id) or of every area ("/"), removed ones included.
// Answers getModuleListResp; an empty list on a failure.
class GetModuleListWork : public ModuleWork {
public:
    GetModuleListWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& consumerId,
                      const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 3; }
    bool isReadOnly() const override { return true; }

    // Appends the consumer ids of the storage areas at or below the relative
    // id (a directory holding a regular ".index" is an area), each directory
    // in listing order. Symbolic links are not followed. 0, or the code of
    // an error that ended the walk (the ids found so far stay).
    int32_t getConsumerPathList(const ACE_CString& relativeId, std::vector<ACE_CString>& ids);

private:
    // Area directory and consumer id.
    typedef std::pair<ACE_CString, ACE_CString> AreaPair;
    std::vector<AreaPair> collectAreas();
    void walk(const ACE_CString& relativeId, std::vector<ACE_CString>& ids);

    ACE_CString consumerId_;
    ACE_CString userName_;
};

// getModule: the module's current file, when the asked version is its
// current one, with the list of the area's live modules. Answers
// getModuleResp.
class GetModuleWork : public ModuleWork {
public:
    // The consumer id is the call's; the user name is the connection's, for
    // the permission check.
    GetModuleWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& moduleName,
                  const ACE_CString& version, const ACE_CString& consumerId, const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 1; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString moduleName_;
    ACE_CString version_;
    ACE_CString consumerId_;
    ACE_CString userName_;
};

#endif
