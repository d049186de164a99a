#include "RepositoryServerManager.h"

#include <log4cxx/logger.h>

void RepositoryServerManager::accept_CB(int32_t code, const char*, tranzo::Channel*) {
    if (code != 0) return;
    // No servant is bound yet: the channel gets no receiver and closes.
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("bax.repositoryServiceManager"),
                  "RepositoryServerManager::accept_CB" << ": " << "Unknown connection attempted");
}

tranzo::CompletionHandler* RepositoryServerManager::reference() {
    references_.fetch_add(1);
    return this;
}

int RepositoryServerManager::release() {
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}
