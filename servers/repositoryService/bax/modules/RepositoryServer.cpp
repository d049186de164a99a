#include "servers/repositoryService/bax/modules/RepositoryServer.h"

#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/modules/LinkModuleAppWork.h"
#include "servers/repositoryService/bax/modules/LogonWork.h"
#include "servers/repositoryService/bax/modules/ModuleQueryWork.h"
#include "servers/repositoryService/bax/modules/ModuleStoreWork.h"
#include "servers/repositoryService/bax/QueuedOperation.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "servers/repositoryService/bax/RepositoryWorkerPool.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <new>
#include <sstream>

namespace {

VOR_LOGGER(repositoryServerLogger, "bax.repositoryServer")

// The version the service states: 4.0.0.
const int32_t SERVICE_MAJOR = 4;

ACE_CString textOf(const corvCDRMarshal::Owned<ACE_CString>& text) { return text ? *text : ACE_CString(); }

}  // namespace

RepositoryServer::RepositoryServer(tranzo::Stub* stub, RepositoryService* service)
    : ServerSkeleton(stub, "RepositoryServer", "bax.repositoryServer"), service_(service) {}

void RepositoryServer::setStopAllowed(bool allowed, const ACE_CString& peerAddress) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    stopAllowed_ = allowed;
    peerAddress_ = peerAddress;
}

void RepositoryServer::setUserName(const ACE_CString& userName) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    userName_ = userName;
}

ACE_CString RepositoryServer::getUserName() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return userName_;
}

ACE_CString RepositoryServer::getConsumerId() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return consumerId_;
}

RepositoryServer::Connection RepositoryServer::connection() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return Connection{userName_, consumerId_};
}

void RepositoryServer::queue(const char* scope, const Connection& connection, bool argumentsPresent,
                             bool needsLogon, const std::function<ACE_CString()>& parameters,
                             const std::function<Work*()>& makeItem,
                             const std::function<void(const IVorErrorInfo*)>& answer,
                             const std::function<void(const IVorErrorInfo*)>& audit) {
    bax::queueOperation(service_, repositoryServerLogger(),
                        {scope, argumentsPresent, needsLogon && connection.userName.length() == 0, parameters,
                         makeItem, answer, audit, nullptr});
}

void RepositoryServer::addModule(corvCDRMarshal::Owned<ACE_CString> packageName,
                                 corvCDRMarshal::Owned<ACE_CString> moduleFileName,
                                 corvCDRMarshal::Owned<ACE_Message_Block> moduleData, ACE_CDR::Long partFlag) {
    const Connection c = connection();
    const ACE_CString empty;
    queue(
        "RepositoryServer::addModule", c, packageName && moduleFileName && moduleData, true,
        [&] { return bax::joined({c.consumerId, *packageName, *moduleFileName}); },
        [&]() -> Work* {
            return new (std::nothrow) AddModuleWork(service_, getClient(), partFlag, *packageName, *moduleFileName,
                                                    std::move(moduleData), c.consumerId, c.userName);
        },
        [&](const IVorErrorInfo* error) { getClient()->addModuleResp(error, &empty); },
        [&](const IVorErrorInfo* error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_STORED, {bax::auditName(c.userName),
                                                           bax::auditName(textOf(packageName)),
                                                           bax::auditErrorText(error)});
        });
}

void RepositoryServer::removeModule(corvCDRMarshal::Owned<ACE_CString> packageName) {
    const Connection c = connection();
    queue(
        "RepositoryServer::removeModule", c, packageName != nullptr, true, [&] { return *packageName; },
        [&]() -> Work* {
            return new (std::nothrow) RemoveModuleWork(service_, getClient(), *packageName, c.consumerId, c.userName);
        },
        [&](const IVorErrorInfo* error) { getClient()->removeModuleResp(error); },
        [&](const IVorErrorInfo* error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_REMOVED, {bax::auditName(c.userName),
                                                            bax::auditName(textOf(packageName)),
                                                            bax::auditErrorText(error)});
        });
}

void RepositoryServer::getModuleList() {
    const Connection c = connection();
    queue(
        "RepositoryServer::getModuleList", c, true, true, [] { return ACE_CString(); },
        [&]() -> Work* { return new (std::nothrow) GetModuleListWork(service_, getClient(), c.consumerId, c.userName); },
        [&](const IVorErrorInfo* error) {
            const RepositoryAppList none;
            getClient()->getModuleListResp(error, &none);
        });
}

void RepositoryServer::getModule(corvCDRMarshal::Owned<ACE_CString> packageName,
                                 corvCDRMarshal::Owned<ACE_CString> version,
                                 corvCDRMarshal::Owned<ACE_CString> consumerId) {
    const Connection c = connection();
    queue(
        "RepositoryServer::getModule", c, packageName && version && consumerId, true,
        [&] { return bax::joined({*packageName, *version, *consumerId}); },
        // The consumer id is the call's; the user name serves the permission check.
        [&]() -> Work* {
            return new (std::nothrow)
                GetModuleWork(service_, getClient(), *packageName, *version, *consumerId, c.userName);
        },
        [&](const IVorErrorInfo* error) {
            const ACE_CString none;
            ACE_Message_Block noData(size_t(0));
            const RepositoryAppList noList;
            getClient()->getModuleResp(error, &none, &none, &noData, &noList);
        });
}

void RepositoryServer::linkModuleApplication(corvCDRMarshal::Owned<ACE_CString> applicationName,
                                             corvCDRMarshal::Owned<ACE_CString> packageName, ACE_CDR::Long linkFlag) {
    const Connection c = connection();
    queue(
        "RepositoryServer::linkModuleApplication", c, applicationName && packageName, true,
        [&] {
            std::ostringstream flag;
            flag << linkFlag;
            return bax::joined({*applicationName, *packageName, flag.str().c_str()});
        },
        [&]() -> Work* {
            return new (std::nothrow) LinkModuleAppWork(service_, getClient(), linkFlag, *applicationName,
                                                        *packageName, c.consumerId, c.userName);
        },
        [&](const IVorErrorInfo* error) { getClient()->linkModuleApplicationResp(error); });
}

void RepositoryServer::logon(corvCDRMarshal::Owned<ACE_CString> token, corvCDRMarshal::Owned<ACE_CString> consumerId) {
    const Connection c = connection();
    if (token && token->length() == 0) {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        if (lastToken_.length()) *token = lastToken_;
    }
    const ACE_CString empty;
    queue(
        "RepositoryServer::logon", c, token && consumerId, false, [&] { return *consumerId; },
        [&]() -> Work* {
            Work* item = new (std::nothrow) LogonWork(service_, getClient(), *token, *consumerId, this);
            if (item) {
                // Recorded before the log-on is checked; the user name waits for the check.
                std::lock_guard<std::mutex> guard(fieldsLock_);
                consumerId_ = *consumerId;
                lastToken_ = *token;
            }
            return item;
        },
        [&](const IVorErrorInfo* error) { getClient()->logonResp(error, &empty, &empty); });
}

void RepositoryServer::shutdownBAX(corvCDRMarshal::Owned<ACE_CString>) {
    bool allowed;
    ACE_CString peer;
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        allowed = stopAllowed_;
        peer = peerAddress_;
    }
    // The stop request carries no credential: only the stack's own user (or
    // root) on this host may stop the service this way.
    if (!allowed) {
        LOG4CXX_WARN(repositoryServerLogger(), "RepositoryServer::shutdownBAX" << ": " << "A stop request from " << peer.c_str()
                                                               << " is ignored: only a process of the service's "
                                                                  "own user or root on this host may stop it.");
        return;
    }
    if (ACE_Event* stop = service_->getStopEvent()) stop->signal();
}

void RepositoryServer::getBAXVersion(corvCDRMarshal::Owned<VorVersion> keloVersion,
                                     corvCDRMarshal::Owned<VorVersion> ankVersion, ACE_CDR::Long versionFlag) {
    auto answer = [&]() -> int32_t {
        if (!keloVersion || !ankVersion) vor::throwError(bax::ARGUMENT_MISSING, "", VOR_LOCATION);
        LOG4CXX_DEBUG(repositoryServerLogger(), "RepositoryServer::getBAXVersion Got parameters: "
                                    << keloVersion->getVersionText().c_str() << ", "
                                    << ankVersion->getVersionText().c_str() << ", " << versionFlag);
        uint32_t major = 0, minor = 0, patch = 0;
        VorAnkUtils::instance()->getAnkVersion(major, minor, patch);
        const VorVersion service(SERVICE_MAJOR, 0, 0, "");
        const VorVersion layer(static_cast<int32_t>(major), static_cast<int32_t>(minor), static_cast<int32_t>(patch),
                               "");
        const VorErrorInfo success;
        getClient()->getBAXVersionResp(&success, &service, &layer, 1);
        return 0;
    };
    const int32_t result = VOR_GUARDED(answer);
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) return;
    const VorVersion none;
    getClient()->getBAXVersionResp(error.get(), &none, &none, 0);
    vor::logError(repositoryServerLogger(), log4cxx::Level::getError(), *error);
}

void RepositoryServer::complete(int32_t error, tranzo::Call* call) {
    if (error == 0) {
        IRepository::CallCompletionImp::complete(error, call);
        return;
    }
    LOG4CXX_DEBUG(repositoryServerLogger(), "RepositoryServer::retrieve_CB()" << ": " << "Detaching from the connection");
    delete call;
    destroy();
}
