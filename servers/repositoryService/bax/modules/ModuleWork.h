#ifndef BAX_MODULEWORK_H
#define BAX_MODULEWORK_H

#include "interfaces/repository/IRepositoryResp.h"
#include "servers/repositoryService/bax/Work.h"

#include <ace/SString.h>

class RepositoryService;

// The common part of the items that serve IRepository requests: the core
// object they work on and the connection's answer sender, held by one
// counted reference until the item is deleted.
class ModuleWork : public Work {
protected:
    ModuleWork(RepositoryService* service, IRepositoryRespClient* answer) : service_(service), answer_(answer) {}

    // The request kind of a listing: the weakest right on a consumer.
    static constexpr int32_t KIND_LIST = 4;
    // The consumer id that names every area of the tree.
    static constexpr const char* WHOLE_TREE = "/";

    // Raises NO_PERMISSION unless the user's role on the consumer allows the kind.
    void requirePermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t kind);

    RepositoryService* const service_;
    const Ref<IRepositoryRespClient> answer_;
};

#endif
