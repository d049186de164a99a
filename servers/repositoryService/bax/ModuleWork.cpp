#include "ModuleWork.h"

#include "BaxErrors.h"
#include "RepositoryService.h"
#include "VorException.h"

#include <log4cxx/logger.h>

const IVorErrorInfo* ModuleWork::orSuccess(const IVorErrorInfo* error) {
    static const VorErrorInfo success;
    return error ? error : &success;
}

void ModuleWork::logUnsent(const char* scope, int result) {
    if (result == 0) return;
    static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("repository.work");
    LOG4CXX_WARN(logger, scope << ": " << "The answer could not be sent: " << result);
}

void ModuleWork::requirePermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t kind) {
    if (service_->checkPermission(user, consumerId, kind, "") < 0)
        vor::throwError(bax::NO_PERMISSION, "", VOR_LOCATION);
}
