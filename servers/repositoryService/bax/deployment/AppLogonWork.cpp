#include "servers/repositoryService/bax/deployment/AppLogonWork.h"

#include "servers/repositoryService/bax/deployment/AppDeploymentServer.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

AppLogonWork::AppLogonWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& token,
                           const ACE_CString& consumerId, AppDeploymentServer* server)
    : AppWork(service, answer), token_(token), consumerId_(consumerId), server_(server) {}

void AppLogonWork::process() {
    ACE_CString answerToken;
    ACE_CString userName;
    runFramed(
        "AppLogonWork::process",
        [&] {
            if (service_->authenticate(token_, answerToken, userName) < 0)
                vor::throwError(bax::LOGON_REFUSED, "", VOR_LOCATION);
            if (consumerId_.length() && service_->checkConsumerId(consumerId_, "") < 0)
                vor::throwError(bax::CONSUMER_UNKNOWN, "", VOR_LOCATION, {consumerId_});
            if (server_) server_->setUserName(userName);
        },
        [&](const IVorErrorInfo* error) {
            server_ = nullptr;
            logUnsent("AppLogonWork::process", answer_->logonResp(orSuccess(error), &answerToken, &userName));
        });
}
