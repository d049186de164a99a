#include "servers/repositoryService/bax/Work.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

VOR_LOGGER(workLogger, "repository.work")

}  // namespace

void Work::runFramed(const char* scope, const std::function<void()>& steps,
                     const std::function<void(const IVorErrorInfo* error)>& answer,
                     const std::function<void(const IVorErrorInfo& error)>& auditFailure) {
    LOG4CXX_DEBUG(workLogger(), scope << ": " << "Entering " << scope);
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        steps();
        return 0;
    });
    if (result >= 0) {
        answer(nullptr);
        LOG4CXX_DEBUG(workLogger(), scope << ": " << "Exiting " << scope);
        return;
    }
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) {
        ACE_CString text;
        if (KeloI18n::instance()->i18n(bax::MSG_WORK_FAILED, vor::ArgList(), text) < 0) text = "ERROR";
        LOG4CXX_ERROR(workLogger(), text.c_str());
        return;
    }
    vor::logError(workLogger(), log4cxx::Level::getError(), *error);
    answer(error.get());
    if (auditFailure) auditFailure(*error);
}

const IVorErrorInfo* Work::orSuccess(const IVorErrorInfo* error) {
    static const VorErrorInfo success;
    return error ? error : &success;
}

void Work::logUnsent(const char* scope, int result) {
    if (result == 0) return;
    LOG4CXX_WARN(workLogger(), scope << ": " << "The answer could not be sent: " << result);
}
