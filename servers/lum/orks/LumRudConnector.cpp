#include "servers/lum/orks/LumRudConnector.h"

#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumResConsumer.h"
#include "resource/OrkRUDResManager.h"
#include "resource/ProcessEnvironment.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <chrono>
#include <thread>

namespace {

VOR_LOGGER(lumRudConnectorLogger, "lum.orkManager.LumRudConnector")

const int32_t DAEMON_NOT_RESPONDING = 25;
const auto RETRY_WAIT = std::chrono::seconds(5);
// The type of every slot the director leases for a session manager.
const char* const SLOT_TYPE = "CPU_SLOT";

[[noreturn]] void raiseLastError() { vor::rethrowError(vor::takeLastError()); }

}  // namespace

const char* const RudConnector::ORK_ENVIRONMENT[14] = {
    "ORK_SDK_ADDR", "ORK_SDK_TRANSPORT", "ORK_SDK_TRANSPORT_ARG", "ORK_SDK_TRANSPORT_OPT",
    "ORK_TEP_ADDR", "ORK_TEP_TRANSPORT", "ORK_TEP_TRANSPORT_ARG", "ORK_TEP_TRANSPORT_OPT",
    "SDK_TRANSPORT", "SDK_TRANSPORT_ARG", "SDK_TRANSPORT_OPT",
    // The task road's departures (the session manager's TaskRoadSettings).
    "ORK_PIPE_DEPTH", "ORK_IDLE_LINGER", "ORK_LAST_FREED_FIRST"};

int32_t RudConnector::init() {
    return VOR_GUARDED([]() -> int32_t {
        RUDResManager::instance()->init("LUM_SDK", true, true);
        return 0;
    });
}

int32_t RudConnector::registerUrls(const ACE_CString& orkUrl, const ACE_CString& sdkUrl, const ACE_CString& adminUrl) {
    return RUDResManager::instance()->registerURL({"LUM_SDK", "LUM_ADMIN", "LUM_ORK"}, {sdkUrl, adminUrl, orkUrl});
}

void RudConnector::registerConsumer(Ref<IApplication> application, bool retry) {
    const ACE_CString consumerId = application->consumerId();
    LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::registerConsumer()" << ": " << "Register to RUD consumer: "
                                                               << consumerId.c_str());
    Ref<IResourceConsumer> consumer(new ResConsumer(application));
    for (;;) {
        if (RUDResManager::instance()->registerConsumer(consumer, consumerId, "", 0, 0, false) >= 0) return;
        if (!retry || resmngr::rudErrno() != DAEMON_NOT_RESPONDING) raiseLastError();
        resmngr::logAndDropLastError(lumRudConnectorLogger());
        std::this_thread::sleep_for(RETRY_WAIT);
    }
}

void RudConnector::unregisterConsumer(Ref<IApplication> application) {
    const ACE_CString consumerId = application->consumerId();
    LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::unregisterConsumer()" << ": " << "Unregister to RUD consumer: "
                                                                 << consumerId.c_str());
    if (RUDResManager::instance()->unregisterConsumer(consumerId) < 0) raiseLastError();
}

void RudConnector::requestResource(const ACE_CString& consumerId, const ACE_CString& resReq,
                                   const ACE_CString& resourceGroup) {
    LOG4CXX_INFO(lumRudConnectorLogger(), resmngr::catalogueText(lum::MSG_RESOURCE_REQUESTED, {consumerId, resReq, resourceGroup})
                               .c_str());
    if (RUDResManager::instance()->getOneResource(consumerId, resReq, resourceGroup, SLOT_TYPE) < 0) raiseLastError();
}

void RudConnector::releaseResource(Ref<IXrmRes> resource) {
    if (!resource) return;
    if (RUDResManager::instance()->release(resource) < 0) resmngr::logAndDropLastError(lumRudConnectorLogger());
}

void RudConnector::cancel(const ACE_CString& consumerId) {
    if (RUDResManager::instance()->cancel(consumerId) < 0) delete vor::takeLastError();
}

void RudConnector::getResAllocated(const ACE_CString& consumerId, bool& requested,
                                   std::vector<Ref<IXrmRes>>& resources) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::getResAllocated()" << ": " << "Entered:");
        if (RUDResManager::instance()->getAllocactedList(consumerId, resources, requested, false) < 0)
            raiseLastError();
        if (!requested)
            LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::getResAllocated()" << ": " << "No resource requested for consumer "
                                                                      << consumerId.c_str());
        return 0;
    });
    if (result < 0) raiseLastError();
}

void RudConnector::stopContainer(Ref<IXrmRes> resource) {
    if (!resource) return;
    if (RUDResManager::instance()->killContainer(resource) < 0) resmngr::logAndDropLastError(lumRudConnectorLogger());
}

void RudConnector::addOrkEnv(std::vector<ACE_CString>& environment, const char* name) {
    ACE_CString value;
    const bool set = resmngr::findEnvironment(name, value);
    if (set) environment.push_back(ACE_CString(name) + "=" + value);
    LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::addOrkEnv()" << ": " << "ORK env: " << name
                                                        << (set ? ACE_CString("=") + value : ACE_CString()).c_str());
}

void RudConnector::provision(const ACE_CString& command, std::vector<ACE_CString>& environment,
                             const XmlOsType& osType, Ref<IXrmRes> resource) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        environment.push_back(ACE_CString("ANK_SERVICE_CREDENTIAL=") + RUDResManager::instance()->getCredential());
        LOG4CXX_DEBUG(lumRudConnectorLogger(), "RudConnector::provision()" << ": " << "ORK env: " << "ANK_SERVICE_CREDENTIAL");
        for (const char* name : ORK_ENVIRONMENT) addOrkEnv(environment, name);
        if (RUDResManager::instance()->provisionAs(command, environment, osType.getRunAs(), osType.getWorkDir(),
                                                   resource) < 0)
            raiseLastError();
        LOG4CXX_INFO(lumRudConnectorLogger(), resmngr::catalogueText(lum::MSG_PROVISIONED,
                                                      {resource->getContainerId(), resource->getConsumerId(),
                                                       resource->getName(), command})
                                   .c_str());
        return 0;
    });
    if (result < 0) raiseLastError();
}
