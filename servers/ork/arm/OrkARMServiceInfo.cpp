// What an instance manager's connection asks while it allocates the
// application's services: the service definitions, the package versions,
// and the new service process id of its tasks.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/contracts/ITask.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "messaging/wire/TaskRecords.h"

using namespace armsupport;

// A missing profile is thrown as an exception because the test stands outside the guarded body;
// later failures come back as a negative result. The caller must be ready for both.
int32_t ARM::getServiceInfo(const ACE_CString& tepId, TextList& services) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getServiceInfo" << " Entered...");
    if (!m_app) {
        ARM_ASSERT_FAILED("m_app != 0");
        vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
    }
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        // Held to the end of the body, so the availability just checked cannot change while the
        // answer is being put together.
        StateReadHold hold(m_stateLock);
        checkAvailable();
        IApplicationProfile::TextList definitions;
        m_app->getServiceDefinitions(definitions);
        for (const ACE_CString& definition : definitions) services.push_back(new ACE_CString(definition));
        // The instance manager has come back: its start-up time-out leaves it alone.
        std::lock_guard<std::recursive_mutex> guard(m_resLock);
        // Lock order is m_stateLock first, then m_resLock. An id that is not waiting in this table
        // is ignored, and the caller still gets its service definitions.
        auto found = m_unprovisionedTeps.find(tepId);
        if (found != m_unprovisionedTeps.end()) found->second.registered = 1;
        return 0;
    });
    logFinished(armLogger(), "ARM::getServiceInfo", result);
    return result;
}

// Appends one newly allocated pair per package and leaves earlier entries of the list in place. As
// in getServiceInfo, a missing profile is thrown rather than returned.
int32_t ARM::getServiceVersionList(TextPairVector& versions) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getServiceVersionList" << " Entered...");
    if (!m_app) {
        ARM_ASSERT_FAILED("m_app != 0");
        vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
    }
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        std::vector<IApplicationProfile::PackageVersion> packages;
        m_app->getPackageVersions(packages);
        for (const IApplicationProfile::PackageVersion& package : packages)
            versions.push_back(new TextPair{package.first, package.second});
        return 0;
    });
    logFinished(armLogger(), "ARM::getServiceVersionList", result);
    return result;
}

// The first argument is ignored: the sessions are found through the tasks of the given connection.
// A null tep is thrown before the guarded body starts.
int32_t ARM::OnServiceIdChange(int32_t, const Ref<IVorTep>& tep) {
    if (!tep) {
        ARM_ASSERT_FAILED("tep != 0");
        vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
    }
    // Used for the trace line alone, so a missing resource prints an empty host name and is no
    // error.
    const Ref<IXrmRes> resource = tep->getXrmRes();
    LOG4CXX_DEBUG(armLogger(), "ARM::OnServiceIdChange" << " Entered: hostName: <"
                                                        << (resource ? resource->getName().c_str() : "")
                                                        << "> tepId: <" << tep->getTepId().c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        std::vector<Ref<ITask>> tasks;
        tep->getTaskList(tasks);
        // Stops at the first task without a session. If the second of three tasks has none, the
        // first is already refreshed, the third is not, and the result is negative.
        for (const Ref<ITask>& task : tasks) {
            const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
            if (!session) {
                ARM_ASSERT_FAILED("ssn != 0");
                vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
            }
            // The session's service runs in a new process now.
            session->refreshTaskServicePid(tep, task);
        }
        return 0;
    });
    logFinished(armLogger(), "ARM::OnServiceIdChange", result);
    return result;
}
