/*
 * Carries a registration from the profile text to the registry, by one of two ways that m_update
 * selects. With force and a registered application of the same name and consumer, execute locks
 * it, callOrk has its session manager disable it and resp replaces the profile; otherwise resp
 * adds the profile as new. The steps must run in order, since execute compares against the
 * consumer that checkPermission stored and resp relies on the lock taken in execute. A refusal in
 * execute is recorded as an error while the step itself returns 0.
 */
#include "servers/lum/admin/commands/LumAdminRegAppCommand.h"

#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "common/logging/ErrorLog.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminRegAppCommandLogger, "lum.adminManager.LumAdminRegAppCommand")

const int32_t KIND_REGISTER = 4;
const char* const EXECUTE = "LumAdminRegAppCommand::execute()";
const char* const RESP = "LumAdminRegAppCommand::resp()";
}  // namespace

LumAdminRegAppCommand::LumAdminRegAppCommand(struct soap* context, const AdminManagers& managers,
                                             const ACE_CString& profile, bool force)
    : AdminAppControlCommand(context, managers, ""), m_profile(profile), m_force(force) {}

// This also runs when execute has already given the lock back or never took it, so releaseRegLock
// must accept a command that holds nothing.
LumAdminRegAppCommand::~LumAdminRegAppCommand() { releaseRegLock(); }

int32_t LumAdminRegAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        getConsumerId(m_consumerId, "", m_profile);
        return checkUserPermission(m_consumerId, KIND_REGISTER);
    });
}

int32_t LumAdminRegAppCommand::execute(const ACE_CString& clientId) {
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " Entered:...");
        if (m_profile.length() == 0) vor::throwError(lum::ADMIN_PROFILE_MISSING, "", VOR_LOCATION);
        // Without force nothing is looked up or locked: m_update stays false, callOrk does
        // nothing, and resp learns from addAppProfile whether the name is already registered.
        if (!m_force) return 0;
        ACE_CString name;
        VorXmlUtil::getAttributeFromText(m_profile, "Consumer", "applicationName", name);
        LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " LumAdminRegAppCommand::execute: acquring reg mutex for clientId "
                                        << clientId.c_str());
        if (!getRegLock()) {
            // No worker may wait for ever: the holder's answer needs one.
            recordError(lum::MSG_APP_LOCKED);
            // Assigned after recordError, so that this text, with the application's name and the
            // reason, is the one that stays.
            m_errorText = resmngr::catalogueText(
                25245, {name, resmngr::catalogueText(lum::MSG_REASON_REGISTER, {})});
            LOG4CXX_WARN(lumAdminRegAppCommandLogger(), EXECUTE << ": " << "registration lock not free within "
                                           << getRegLockWait() << " seconds for clientId " << clientId.c_str());
            return 0;
        }
        LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " LumAdminRegAppCommand::execute: acquried reg mutex for clientId "
                                        << clientId.c_str());
        if (name.length() == 0) return 0;
        IConfig* config = registry();
        if (config->getApplication(name, m_application) < 0) vor::rethrowError(vor::takeLastError());
        // An unknown name goes on as a new registration. The registration lock is not released on
        // this path, so that another forced registration cannot add the same name between this
        // lookup and addAppProfile in resp.
        if (!m_application) return 0;
        // A profile of another consumer must not reach the registered
        // application's session manager: refused before anything is locked.
        const ACE_CString registered = m_application->consumerId();
        if (registered != m_consumerId) {
            // If the application is registered for consumer "alpha" and the profile names "beta",
            // the message gets the application's name, "alpha" and "beta" in that order. Clearing
            // m_application afterwards leaves later steps no reference to act on.
            recordError(lum::MSG_CONSUMER_CHANGED, {name, registered, m_consumerId});
            m_application = Ref<IApplication>();
            return 0;
        }
        m_application->getName(m_appName);
        if (!lockApplication(m_application, lum::MSG_REASON_REGISTER)) {
            LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " LumAdminRegAppCommand::execute: failed to get app mutex for clientId "
                                            << clientId.c_str());
            return 0;
        }
        // Set only once the application lock is held, because callOrk and resp both take this flag
        // as leave to disable the application and replace its profile.
        m_update = true;
        LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " LumAdminRegAppCommand::execute: got app mutex for clientId "
                                        << clientId.c_str());
        // The application lock now guards this one name, so the registration lock can go before
        // the session manager is asked. Keeping it would hold up every other forced registration
        // until that answer came.
        releaseRegLock();
        LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), EXECUTE << ": " << " LumAdminRegAppCommand::execute: release reg app mutex for clientId "
                                        << clientId.c_str());
        return 0;
    });
}

int32_t LumAdminRegAppCommand::callOrk(const ACE_CString& clientId) {
    if (hasError() || !m_update) return 0;
    return askOrksToDisable(clientId, {m_application}, lumAdminRegAppCommandLogger());
}

int32_t LumAdminRegAppCommand::resp(const ACE_CString& clientId) {
    LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), RESP << ": " << " Entered...");
    struct soap* context = newResponseContext();
    ACE_CString name;
    ACE_CString state;
    bool updated = false;
    IConfig* config = registry();
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        ACE_CString profile = m_profile;
        if (m_update) {
            Ref<IApplication> application;
            if (config->updateAppProfile(m_appName, profile, application, m_token) < 0)
                vor::rethrowError(vor::takeLastError());
            state = application->isEnabled() ? "enabled" : "disabled";
            application->getName(name);
            updated = true;
            return 0;
        }
        // A new application's name and state are filled in by the registry here, while the update
        // above has to read both from the returned application.
        return config->addAppProfile(profile, name, state, m_token);
    });
    // The error is set aside before the locks are released and restored below, where
    // recordLastError turns it into m_errorCode and m_errorText.
    std::unique_ptr<IVorErrorInfo> failure(rc < 0 ? vor::takeLastError() : nullptr);
    releaseApplications();
    m_appName = name;
    LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), RESP << ": " << " LumAdminRegAppCommand::resp: released app lock for clientId "
                                 << clientId.c_str());
    if (rc < 0) {
        vor::setLastError(failure.release());
        recordLastError(RESP);
        ACE_CString faultText = resmngr::catalogueText(lum::MSG_REGISTER_FAILED, {m_appName});
        // The recorded code is compared without its top byte, so the constant is masked the same
        // way: 0xcd00ea61, for example, would become 0xea61, which is 60001. An unforced
        // registration of an existing name is answered with the plain reason; other failures get
        // the general registration text, a space and then the reason.
        if (!m_force && m_errorCode == (static_cast<uint32_t>(lum::APPLICATION_EXISTS) & 0xffffff))
            faultText = m_errorText;
        else
            faultText += " " + m_errorText;
        sendResponseFault(context, clientId, faultText);
        return 0;
    }
    ACE_CString consumer;
    // The application is read from the registry again because addAppProfile gives back only name
    // and state. This also fetches the consumer for the log line below. The profile is already
    // stored, so a failure in this block is dropped and the client still gets its success answer.
    const int32_t started = VOR_GUARDED([&]() -> int32_t {
        Ref<IApplication> application;
        config->getApplication(name, application);
        if (!application) return 0;
        application->getConsumerId(consumer);
        if (application->isPreStartApplication() && application->isEnabled())
            return orkManager()->requestOrk(application, Ref<ISdkConnectionContext>());
        return 0;
    });
    if (started < 0) delete vor::takeLastError();

    kelo__lumRegisterAppResponse response;
    soap_default_kelo__lumRegisterAppResponse(context, &response);
    // The answer's parts are allocated in the response context and belong to it, so nothing is
    // deleted here and they must not be used once that context is gone.
    kelo__AppAttribute* item = soap_new_kelo__AppAttribute(context);
    soap_default_kelo__AppAttribute(context, item);
    item->appName = soap_strdup(context, name.c_str());
    item->state = soap_strdup(context, state.c_str());
    item->orkPid = updated ? -1 : 0;
    response.appAttrVector = soap_new_kelo__AppAttributeVector(context);
    response.appAttrVector->__ptr = item;
    response.appAttrVector->__size = 1;

    LOG4CXX_INFO(lumAdminRegAppCommandLogger(), resmngr::catalogueText(lum::MSG_REGISTERED, {name, consumer, m_userName}).c_str());
    sendResponse(context, clientId, [&](struct soap* answer) {
        return soap_send_kelo__lumRegisterAppResponse(answer, &response);
    });
    LOG4CXX_DEBUG(lumAdminRegAppCommandLogger(), RESP << ": " << " Finished: for clientId: " << clientId.c_str() << ", appName: "
                                 << name.c_str() << ", state: " << state.c_str());
    return 0;
}

int32_t LumAdminRegAppCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_REGISTER, lum::MSG_AUDIT_REGISTER_FAILED, m_appName);
    return 0;
}

int32_t LumAdminRegAppCommand::getCmdFailedString(ACE_CString& text) {
    // No name is passed, since the command starts with an empty m_appName and may fail before a
    // name has been found.
    text = resmngr::catalogueText(lum::MSG_REGISTER_FAILED, {});
    return 0;
}
