#include "servers/repositoryService/bax/QueuedOperation.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "servers/repositoryService/bax/RepositoryWorkerPool.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/Work.h"

#include <memory>

namespace bax {

bool queueOperation(RepositoryService* service, const log4cxx::LoggerPtr& logger, const QueuedOperation& operation) {
    auto steps = [&]() -> int32_t {
        if (!operation.argumentsPresent) vor::throwError(ARGUMENT_MISSING, "", VOR_LOCATION);
        // Nothing is done for a connection that has not logged on: without a
        // user name every check below would be skipped or asked for nobody.
        if (operation.refusedBeforeLogon) vor::throwError(LOGON_REFUSED, "", VOR_LOCATION);
        if (operation.accepted) operation.accepted();
        LOG4CXX_DEBUG(logger, operation.scope << ": " << operation.scope
                                              << " Got parameters: " << operation.parameters().c_str());
        std::unique_ptr<Work> item(operation.makeItem());
        if (!item) vor::throwError(WORK_NOT_CREATED, "", VOR_LOCATION);
        ACE_Message_Block* entry = RepositoryWorkerPool::entryFor(item.get());
        if (!entry) vor::throwError(WORK_NOT_CREATED, "", VOR_LOCATION);
        if (service->queueWork(entry) == -1) {
            entry->release();
            vor::throwError(QUEUE_REFUSED, "", VOR_LOCATION);
        }
        item.release();
        return 0;
    };
    const int32_t result = VOR_GUARDED(steps);
    if (result >= 0) return true;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) {
        operation.answer(error.get());
        vor::logError(logger, log4cxx::Level::getError(), *error);
    }
    if (operation.audit) operation.audit(error.get());
    return false;
}

ACE_CString joined(std::initializer_list<ACE_CString> parts) {
    ACE_CString out;
    bool first = true;
    for (const ACE_CString& part : parts) {
        if (!first) out += ", ";
        out += part;
        first = false;
    }
    return out;
}

}  // namespace bax
