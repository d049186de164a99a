// The resource manager's containers: starting a program on a leased slot
// signalling it and asking whether it has ended.
#include "resource/OrkRUDResManager.h"

#include "resource/OrkCallRUDAPI.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

namespace {

using resmngr::raise;

log4cxx::LoggerPtr orkRUDResManagerContainersLogger() { return resmngr::managerLogger(); }

vor::ArgList nullResource(const char* operation) { return resmngr::nullObjectArguments("xrmRes", operation); }

// Every entry followed by a blank. The service credential is shown without
// its value: the text goes into the log and into an error that may travel
// to clients.
ACE_CString environmentText(const std::vector<ACE_CString>& environment) {
    static const ACE_CString credentialEntry = "ANK_SERVICE_CREDENTIAL=";
    ACE_CString text;
    for (const ACE_CString& entry : environment) {
        const bool credential = entry.length() >= credentialEntry.length() &&
                                entry.substr(0, credentialEntry.length()) == credentialEntry;
        text += credential ? credentialEntry : entry;
        text += " ";
    }
    return text;
}

}  // namespace

int32_t RUDResManager::provisionAs(const ACE_CString& rudCmd, const std::vector<ACE_CString>& environment,
                                   const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> xrmRes) {
    const char* operation = "RUDResManager::provisionAs";
    VOR_LOG_ALL(orkRUDResManagerContainersLogger(), "Enter " << operation);
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(xrmRes != 0);
        if (!xrmRes) raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, nullResource(operation));
        VOR_ASSERT(rudCmd.length() != 0);
        if (rudCmd.length() == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION,
                  resmngr::emptyTextArguments("rudCmd", operation));
        const ACE_CString host = xrmRes->getName();
        LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), "In " << operation << "  Cmd='" << rudCmd << "' runAs='" << runAs << "' workDir='"
                                      << workDir << "' on host= '" << host << "'");
        const ACE_CString consumerId = xrmRes->getConsumerId();
        rud_handle* handle = getRudHandle(consumerId);
        if (!handle) {
            LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), operation << " Consumer Id='" << consumerId << "' call getRudHandle() failed.");
            raise(resmngr::RES_CONSUMER_UNKNOWN, VOR_LOCATION, vor::ArgList{consumerId, operation, consumerId});
        }
        if (startContainer(handle, rudCmd, environment, runAs, workDir, xrmRes) == 0) return 0;
        const int32_t error = resmngr::rudErrno();
        const bool hostNotUsable = resmngr::hostLeftTheAllocation(error);
        const int32_t code = hostNotUsable ? resmngr::RES_HOST_NOT_USABLE : resmngr::RES_CONTAINER_NOT_STARTED;
        const vor::ArgList arguments{resmngr::rudErrorText(error), consumerId, rudCmd, workDir,
                                     environmentText(environment), host};
        LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), resmngr::catalogueText(vor::messageId(code), arguments));
        raise(code, VOR_LOCATION, arguments);
    });
    VOR_LOG_ALL(orkRUDResManagerContainersLogger(), "Exit " << operation << ", with parameters rudCmd='" << rudCmd << "', runAs='" << runAs << "'");
    return result;
}

int32_t RUDResManager::killContainer(Ref<IXrmRes> xrmRes) { return signalContainer(xrmRes, resmngr::SIGNAL_KILL); }

int32_t RUDResManager::signalContainer1(Ref<IXrmRes> xrmRes) { return signalContainer(xrmRes, resmngr::SIGNAL_ONE); }

int32_t RUDResManager::signalContainer(Ref<IXrmRes> xrmRes, int32_t signal) {
    const char* operation = "RUDResManager::signalContainer() : ";
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(xrmRes != 0);
        if (!xrmRes) raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, nullResource(operation));
        const ACE_CString host = xrmRes->getName();
        LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), "Enter " << operation << " with Host Name = '" << host << "', signal='" << signal
                                         << "'.");
        const ACE_CString consumerId = xrmRes->getConsumerId();
        rud_handle* handle = getRudHandle(consumerId);
        if (!handle) {
            LOG4CXX_WARN(orkRUDResManagerContainersLogger(), operation << " Consumer Id='" << consumerId << "' call getRudHandle() failed.");
            raise(resmngr::RES_CONSUMER_UNKNOWN, VOR_LOCATION, vor::ArgList{consumerId, operation, consumerId});
        }
        if (call_rud_signalContainer(handle, xrmRes, signal) != 0) {
            const int32_t error = resmngr::rudErrno();
            const ACE_CString errorText = resmngr::rudErrorText(error);
            LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), operation << " Host Name='" << host
                                              << "' call_rud_signalContainer failed with ruderrno=" << error
                                              << ", the error message returned from RUD is: " << errorText);
            raise(resmngr::RES_SIGNAL_FAILED, VOR_LOCATION, vor::ArgList{host, errorText});
        }
        LOG4CXX_INFO(orkRUDResManagerContainersLogger(), operation << " Signal container <" << xrmRes->getContainerId() << "> with signum <"
                                         << signal << ">");
        return 0;
    });
    VOR_LOG_ALL(orkRUDResManagerContainersLogger(), "Exit " << operation << ", with parameters signal='" << signal << "'.");
    return result;
}

int32_t RUDResManager::containerEnded(const Ref<IXrmRes>& xrmRes, int32_t& exitStatus) {
    if (!xrmRes || xrmRes->getContainerId().length() == 0) return -1;
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        rud_handle* handle = getRudHandle(xrmRes->getConsumerId());
        int32_t ended = 0;
        if (!handle) return -1;
        if (call_rud_containerState(handle, xrmRes, ended, exitStatus) != 0) {
            LOG4CXX_DEBUG(orkRUDResManagerContainersLogger(), "RUDResManager::containerEnded() : the state of container <"
                                        << xrmRes->getContainerId() << "> is not known: "
                                        << resmngr::rudErrorText(resmngr::rudErrno()));
            return -1;
        }
        return ended != 0 ? 1 : 0;
    });
    if (result < 0) delete vor::takeLastError();
    return result < 0 ? -1 : result;
}
