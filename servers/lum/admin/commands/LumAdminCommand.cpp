#include "servers/lum/admin/commands/LumAdminCommand.h"

#include "servers/lum/admin/LumAdminPeer.h"

#include "interfaces/adminsoap/AdminNamespace.h"
#include "interfaces/adminsoap/AdminSoap.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/security/KeloSecurityManager.h"
#include "servers/lum/admin/commands/LumAdminAuditText.h"
#include "servers/lum/admin/AnswerSoapVersion.h"
#include "servers/lum/admin/LumAdminSocketIo.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/admin/commands/LumMsgConvertorFactory.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <arpa/inet.h>
#include <log4cxx/logger.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
VOR_LOGGER(lumAdminCommandLogger, "lum.adminManager.LumAdminCommand")

// The answer keeps the envelope of SOAP 1.1 whatever the request used: the
// envelope's own bindings are not taken over.
bool isEnvelopeBinding(const char* prefix) {
    return std::strcmp(prefix, "SOAP-ENV") == 0 || std::strcmp(prefix, "SOAP-ENC") == 0;
}

// "<port>@<dotted address>" of the connection's peer (across the TLS
// bridge when the port speaks TLS); "" when unknown.
ACE_CString peerOf(int socket) {
    sockaddr_in peer{};
    if (!adminConnectionPeer(socket, peer) || peer.sin_family != AF_INET) return "";
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    return ACE_CString(std::to_string(ntohs(peer.sin_port)).c_str()) + "@" + address;
}
}  // namespace

LumAdminCommand::LumAdminCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName)
    : m_managers(managers), m_appName(appName) {
    m_namespaces.reserve(32);
    if (LumAdminCommand::readRequest(context) < 0) delete vor::takeLastError();
}

LumAdminCommand::~LumAdminCommand() = default;

ISecurity* LumAdminCommand::security() const {
    return m_managers.security ? m_managers.security : KeloSecurityManager::instance();
}

IConfig* LumAdminCommand::registry() const {
    if (!m_managers.config) vor::throwError(lum::CONFIG_KEY_MISSING, "", VOR_LOCATION, {"registry"});
    return m_managers.config;
}

int getRequestSchemaVersion(struct soap* context, int32_t& version, ACE_CString& uri) {
    const std::string base = adminsoap::NAMESPACE_BASE;
    const char* found = nullptr;
    const struct Namespace* table = context->local_namespaces ? context->local_namespaces : context->namespaces;
    for (const struct Namespace* entry = table; entry && entry->id; ++entry) {
        if (std::strcmp(entry->id, "kelo") == 0) {
            found = entry->out ? entry->out : entry->ns;
            break;
        }
    }
    if (found && base + "/v3" == found) {
        version = 3;
        return 0;
    }
    if (found && base + "/v2" == found) {
        version = 2;
        return 0;
    }
    if (found && base == found) {
        version = 1;
        return 0;
    }
    uri = found ? found : "";
    return -1;
}

int32_t LumAdminCommand::readRequest(struct soap* context) {
    if (!context) return 0;
    m_soap = context;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        m_socket = context->socket;
        m_requestSoapVersion = context->version;
        m_header.fromHeader(context->header);
        ACE_CString uri;
        if (getRequestSchemaVersion(context, m_requestVersion, uri) < 0)
            vor::throwError(lum::ADMIN_NAMESPACE_UNSUPPORTED, "", VOR_LOCATION,
                            {uri, ACE_CString(context->tag)});
        return 0;
    });
    if (result >= 0) {
        m_namespaces.clear();
        for (const struct Namespace* entry = context->local_namespaces; entry && entry->id; ++entry)
            if (entry->out && !isEnvelopeBinding(entry->id)) m_namespaces.emplace_back(entry->id, entry->out);
    }
    return result;
}

int32_t LumAdminCommand::authenticate(ACE_CString& userName) {
    return VOR_GUARDED([&]() -> int32_t {
        // A request without a token carries a stored credential, from which
        // the security manager makes the token.
        std::string tokenText = m_header.userNameToken;
        VorData credential(m_header.credential.data(), static_cast<uint32_t>(m_header.credential.size()));
        int32_t result = 0;
        if (tokenText.empty()) result = security()->generateToken(credential, tokenText);
        ACE_CString user;
        if (result == 0) {
            m_token = VorData(tokenText.data(), static_cast<uint32_t>(tokenText.size()));
            result = security()->authenticate(m_token, credential, user);
            m_userName = user;
            m_securityReply = credential.empty() ? "" : std::string(credential.data(), credential.length());
            // The received header now carries the security library's answer.
            if (m_soap && m_soap->header && m_soap->header->wsse__Security)
                m_soap->header->wsse__Security->credential =
                    credential.empty() ? "" : std::string(credential.data(), credential.length());
        }
        if (result < 0) {
            if (m_userName.length() == 0) m_userName = peerOf(m_socket);
            userName = m_userName;
            vor::rethrowError(vor::takeLastError());
        }
        userName = m_userName;
        return result;
    });
}

bool LumAdminCommand::removePending(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    for (auto it = m_pendingIds.begin(); it != m_pendingIds.end(); ++it) {
        if (*it == orkId) {
            m_pendingIds.erase(it);
            return true;
        }
    }
    return false;
}

bool LumAdminCommand::hasPending() {
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    return !m_pendingIds.empty();
}

void LumAdminCommand::addPending(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    m_pendingIds.push_back(orkId);
}

Ref<IOrkConnection> LumAdminCommand::orkConnectionOf(const ACE_CString& appName, ACE_CString& orkId) {
    Ref<IApplication> application;
    if (registry()->getApplication(appName, application) < 0) vor::rethrowError(vor::takeLastError());
    if (!application) vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {appName});
    Ref<IOrk> ork = application->getOrk();
    if (!ork) return Ref<IOrkConnection>();
    ork->getOrkId(orkId);
    return ork->getOrkConnection();
}

int32_t LumAdminCommand::failOrkCall(const ACE_CString& clientId, const ACE_CString& orkId,
                                     const log4cxx::LoggerPtr& log) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(log, log4cxx::Level::getWarn(), *error);
    return onFailResp(clientId, orkId, error.get());
}

int32_t LumAdminCommand::askOrkForRecords(IApplication& application, const ACE_CString& clientId,
                                          const std::function<int32_t(IOrkConnection&)>& send) {
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = application.getOrk();
        if (!ork) return 0;
        ork->getOrkId(orkId);
        Ref<IOrkConnection> connection = ork->getOrkConnection();
        int32_t version = 0;
        ork->getOrkVersion(version);
        m_recordsVersion = version >= 1 && version <= 3 ? version : 0;
        if (!connection) return 0;
        const int32_t sent = send(*connection);
        if (sent < 0) vor::rethrowError(vor::takeLastError());
        if (sent != IOrkConnection::NOT_SENT) addPending(orkId);
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, lumAdminCommandLogger());
}

int32_t LumAdminCommand::onFailResp(const ACE_CString&, const ACE_CString& orkId, const IVorErrorInfo* error) {
    const char* scope = "LumAdminCommand::onFailResp()";
    LOG4CXX_DEBUG(lumAdminCommandLogger(), scope << ": " << " Entered:..." << " ork " << orkId.c_str());
    if (!error) return 0;
    LOG4CXX_DEBUG(lumAdminCommandLogger(), scope << ": " << "HRResult:" << error->getCode() << " Source:" << error->getLocation().c_str()
                                  << " interface:" << error->getDetail().c_str()
                                  << " description:" << error->getName().c_str());
    recordError(*error);
    return 0;
}

int32_t LumAdminCommand::convertResponse(ACE_CString& text) {
    if (m_requestVersion == m_recordsVersion || m_messageType == 0) return 0;
    return LumMsgConvertorFactory::instance()
        ->getConvertor(m_messageType, m_requestVersion, m_recordsVersion)
        ->ConvertedMsg(text, text);
}

struct soap* LumAdminCommand::newResponseContext() {
    // Texts travel as UTF-8 both ways, as on the serving context.
    struct soap* context = soap_new1(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    context->socket = m_socket;
    // The answer goes out through the connection loop: a peer that stops
    // reading cannot hold the worker that answers.
    new LumAdminSocketIo(context, nullptr, m_managers.connectionLoop);
    soap_set_namespaces(context, adminsoap::namespaceTable());
    soap_set_local_namespaces(context);
    for (const auto& binding : m_namespaces) {
        for (struct Namespace* entry = context->local_namespaces; entry && entry->id; ++entry) {
            if (std::strcmp(entry->id, binding.first.c_str()) != 0) continue;
            std::free(entry->out);
            entry->out = ::strdup(binding.second.c_str());
            break;
        }
    }
    lum::answerInVersionOf(context, m_requestSoapVersion);
    m_header.toHeader(context, &m_replyHeader);
    context->header = m_replyHeader;
    return context;
}

void LumAdminCommand::releaseResponseContext(struct soap* context) {
    // soap_free closes the connection that is still open: one request per
    // connection once a command answers.
    LumAdminSocketIo* io = static_cast<LumAdminSocketIo*>(context->user);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    io->finish(false);
    delete io;
}

int sendFault(struct soap* context, uint32_t messageId, const ACE_CString& text, bool deferred) {
    const std::string fault = std::to_string(messageId) + ":" + text.c_str();
    soap_sender_fault(context, soap_strdup(context, fault.c_str()), nullptr);
    // Sent without first asking whether the peer is still there.
    context->fpoll = nullptr;
    if (deferred) return 0;
    return soap_send_fault(context);
}

// A fault's security header holds the security library's answer alone (no
// token, and a credential only when the library answered one): never what
// the client sent, which the fault would hand to whoever sent the request.
void LumAdminCommand::putFaultHeader(struct soap* context) {
    VorSoapHeader reply;
    reply.credential = m_securityReply;
    reply.toHeader(context, &context->header);
}

int32_t LumAdminCommand::sendError(struct soap* context, IVorErrorInfo* error, bool deferred) {
    if (error) recordError(*error);
    struct soap* own = context ? nullptr : newResponseContext();
    putFaultHeader(context ? context : own);
    ACE_CString failed;
    getCmdFailedString(failed);
    const int rc = sendFault(context ? context : own, m_errorCode, failed + " : " + m_errorText, deferred);
    if (rc != 0 && rc != SOAP_FAULT)
        LOG4CXX_DEBUG(lumAdminCommandLogger(), "LumAdminCommand::sendError(struct soap)" << ": " << " Failed to send response  "
                                                                          << ", rc = " << rc);
    if (own) {
        releaseResponseContext(own);
        m_replyHeader = nullptr;
    }
    return 0;
}

void LumAdminCommand::getConsumerId(ACE_CString& consumerId, const ACE_CString& appName, const ACE_CString& profile) {
    const char* scope = "LumAdminCommand::getConsumerId()";
    if (consumerId.length() > 0) return;
    if (profile.length() > 0) {
        IConfig* config = registry();
        if (config->validateAppProfile(profile) < 0) vor::rethrowError(vor::takeLastError());
        VorXmlUtil::getAttributeFromText(profile, "Consumer", "consumerId", consumerId);
        if (consumerId.length() == 0) {
            LOG4CXX_DEBUG(lumAdminCommandLogger(), scope << ": " << "App profile corrupted: " << profile.c_str());
            LOG4CXX_WARN(lumAdminCommandLogger(), scope << ": " << "Consumer id cannot be empty in the application profile.");
            vor::throwError(lum::CONSUMER_ID_MISSING, "", VOR_LOCATION, {consumerId, appName});
        }
        return;
    }
    if (appName.length() == 0) return;
    Ref<IApplication> application;
    if (registry()->getApplication(appName, application) < 0) vor::rethrowError(vor::takeLastError());
    if (!application) {
        LOG4CXX_WARN(lumAdminCommandLogger(), scope << ": " << "An application with the name: " << appName.c_str()
                                     << " does not exist.");
        vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {appName});
    }
    application->getConsumerId(consumerId);
}

void LumAdminCommand::checkApplication(const ACE_CString& appName, bool& ok, Ref<IApplication>& application,
                                       bool mandatory) {
    application = Ref<IApplication>();
    if (registry()->getApplication(appName, application) < 0) delete vor::takeLastError();
    if (!application) {
        recordError(lum::MSG_APP_NOT_FOUND, {appName});
        return;
    }
    if (!ok) return;
    if (!application->isEnabled()) {
        recordError(lum::MSG_APP_NOT_ENABLED, {appName});
        return;
    }
    if (application->isDisabling()) {
        recordError(lum::MSG_APP_BEING_DISABLED, {appName});
        return;
    }
    Ref<IOrk> ork = application->getOrk();
    if (ork && ork->getOrkConnection()) return;
    if ((ork && ork->isWorkloadPending()) || mandatory) {
        recordError(lum::MSG_ORK_NOT_REACHED);
        return;
    }
    ok = false;
}

int32_t LumAdminCommand::executeControl(const char* scope, const log4cxx::LoggerPtr& log) {
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(log, scope << ": " << " Entered: appName = "
                                 << (m_appName.length() > 0 ? m_appName.c_str() : "null"));
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        bool ok = true;
        Ref<IApplication> application;
        checkApplication(m_appName, ok, application, true);
        LOG4CXX_DEBUG(log, scope << ": " << " Finished: rc = 0, sev = 0, code = 0");
        return 0;
    });
}

int32_t LumAdminCommand::checkUserPermission(const ACE_CString& consumerId, int32_t actionKind) {
    return checkUserPermission(consumerId, actionKind, ACE_CString());
}

int32_t LumAdminCommand::checkUserPermission(const ACE_CString& consumerId, int32_t actionKind,
                                             const ACE_CString& owner) {
    return security()->checkPermission(m_userName, consumerId, SecurityAction(actionKind), owner);
}

bool LumAdminCommand::checkUserPermission(const ACE_CString& consumerId, const SecurityAction& action) {
    return security()->checkPermission(m_userName, consumerId, action, ACE_CString()) != 0;
}

ACE_CString LumAdminCommand::formatUserText(int32_t messageId, const ACE_CString& text) const {
    return resmngr::catalogueText(messageId, {m_userName, text});
}

void LumAdminCommand::listUserConsumers(std::vector<ACE_CString>& consumers, int32_t actionKind) {
    if (security()->getUserConsumers(consumers, m_userName, SecurityAction(actionKind)) < 0)
        vor::rethrowError(vor::takeLastError());
}

void LumAdminCommand::recordError(int32_t messageId, const vor::ArgList& arguments) {
    m_errorCode = static_cast<uint32_t>(messageId) & 0xffffff;
    // A failure whose message id is 0 (0xc0000000) is still a failure.
    m_unknownError = m_errorCode == 0 && messageId != 0;
    m_errorText = resmngr::catalogueText(static_cast<int32_t>(m_errorCode), arguments);
}

void LumAdminCommand::recordError(const IVorErrorInfo& error) {
    recordError(error.getCode(), error.getArguments());
}

void LumAdminCommand::recordLastError(const char* scope) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) {
        m_errorText = "no detailed reason.";
        return;
    }
    recordError(*error);
    LOG4CXX_WARN(lumAdminCommandLogger(), scope << ": " << m_errorText.c_str());
}

void LumAdminCommand::logSendResult(const ACE_CString& clientId, int result) {
    if (result != 0 && result != SOAP_FAULT)
        LOG4CXX_DEBUG(lumAdminCommandLogger(), " Failed to send response for clientId " << clientId.c_str() << ", rc = " << result);
}

void LumAdminCommand::sendStepFault(struct soap* context, const ACE_CString& clientId, const char* scope) {
    recordLastError(scope);
    ACE_CString failed;
    getCmdFailedString(failed);
    sendResponseFault(context, clientId, failed + " : " + m_errorText);
}

void LumAdminCommand::sendResponseFault(struct soap* context, const ACE_CString& clientId,
                                        const ACE_CString& faultText) {
    putFaultHeader(context);
    logSendResult(clientId, sendFault(context, m_errorCode, faultText, false));
    releaseResponseContext(context);
    m_replyHeader = nullptr;
}

void LumAdminCommand::writeAuditRecord(int32_t successId, int32_t failureId, const ACE_CString& target) {
    ACE_CString errorText;
    if (hasError()) {
        errorText = m_errorText;
        if (errorText.length() > 0 && errorText[errorText.length() - 1] == '\n')
            errorText = errorText.substr(0, errorText.length() - 1);
    }
    writeAuditRecordOf(hasError() ? failureId : successId, target, errorText);
}

void LumAdminCommand::writeAuditRecordOf(int32_t messageId, const ACE_CString& target, const ACE_CString& text) {
    log4cxx::LoggerPtr audit = log4cxx::Logger::getLogger("LUMAuditlogger");
    if (!audit->isInfoEnabled()) return;
    if (m_userName.length() == 0) m_userName = "-";
    const ACE_CString record =
        lumadmin::auditRecord(messageId, m_userName, target.length() > 0 ? target : ACE_CString("-"), text);
    LOG4CXX_INFO(audit, record.c_str());
}
