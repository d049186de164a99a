#include "servers/repositoryService/keloDeployLib/SessionList.h"

#include "interfaces/repository/RepositoryServiceStub.h"

namespace kelodeploy {

SessionList& SessionList::instance() {
    // Never destroyed: a client may still be open at process exit.
    static SessionList* list = new SessionList();
    return *list;
}

int32_t SessionList::addSession(RepositoryServiceStub::RepositoryService* client) {
    if (!client) return 0;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    sessions_[++lastId_] = client;
    return lastId_;
}

RepositoryServiceStub::RepositoryService* SessionList::getSession(int32_t id) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second;
}

void SessionList::removeSession(int32_t id) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = sessions_.find(id);
    if (found == sessions_.end() || !found->second) return;
    found->second->destroy();
    found->second = nullptr;
}

}  // namespace kelodeploy
