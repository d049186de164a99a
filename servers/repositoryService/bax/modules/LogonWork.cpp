#include "servers/repositoryService/bax/modules/LogonWork.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/modules/RepositoryServer.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

LogonWork::LogonWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& token,
                     const ACE_CString& consumerId, RepositoryServer* server)
    : ModuleWork(service, answer), token_(token), consumerId_(consumerId), server_(server) {}

void LogonWork::process() {
    ACE_CString answerToken;
    ACE_CString userName;
    runFramed(
        "LogonWork::process",
        [&] {
            if (service_->authenticate(token_, answerToken, userName) < 0) {
                server_ = nullptr;
                vor::throwError(bax::LOGON_REFUSED, "", VOR_LOCATION);
            }
            // Also for an empty id: the orchestration layer decides.
            if (service_->checkConsumerId(consumerId_, "") < 0) {
                server_ = nullptr;
                vor::throwError(bax::CONSUMER_UNKNOWN, "", VOR_LOCATION, {consumerId_});
            }
            // A consumer on which the user has no right at all is refused
            // here, so that a caller going through several consumers skips
            // it; the whole tree ("/") checks each area it lists instead.
            if (consumerId_.length() > 0 && consumerId_ != WHOLE_TREE) {
                int32_t kind = KIND_LIST;
                if (service_->checkPermission(userName, consumerId_, kind, "") < 0) {
                    server_ = nullptr;
                    vor::throwError(bax::NO_PERMISSION, "", VOR_LOCATION);
                }
            }
            if (server_) server_->setUserName(userName);
            server_ = nullptr;
        },
        [&](const IVorErrorInfo* error) {
            server_ = nullptr;
            logUnsent("LogonWork::process", answer_->logonResp(orSuccess(error), &answerToken, &userName));
        });
}
