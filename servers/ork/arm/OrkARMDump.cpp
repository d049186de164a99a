// The resource manager's state written to its log.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"

using namespace armsupport;

// Writes a snapshot of the manager to its log at the severity that dumpLevel picks for the given
// number, so 5 logs at debug and 9 at the lowest level. Counters and container sizes go out first
// as one line, then each collaborator that exists writes its own state. A manager that is only
// partly started can therefore be dumped too. Exceptions become a negative result inside the
// guard, and the function ends by logging that error instead of passing it on.
void ARM::dump(int32_t level) {
    const log4cxx::LoggerPtr logger = armLogger();
    const log4cxx::LevelPtr at = dumpLevel(level);
    LOG4CXX_LOG(logger, at, "ARM::dump" << " Entered ..");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        size_t provisioned = 0;
        size_t unprovisioned = 0;
        {
            // Both sizes are read under one hold, so numTotalRes adds two figures of the same
            // moment; the lock is free again before any collaborator dumps.
            std::lock_guard<std::recursive_mutex> guard(m_resLock);
            provisioned = m_provisionedTeps.size();
            unprovisioned = m_unprovisionedTeps.size();
        }
        const size_t sessions = m_sessionTable.size();
        LOG4CXX_LOG(logger, at, "");
        LOG4CXX_LOG(logger, at,
                    "ARM::dump" << " stats: App name: <" << getApplicationName().c_str() << "> numOpen: <"
                                << getNumOpen() << "> numClosed: <" << getNumClosed()
                                << "> numTerminatedBySystem: <" << getNumTerminatedBySystem()
                                << "> numTerminatedByUser: <" << getNumTerminatedByUser() << "> numTotal: <"
                                << getNumTotal() << "> totalSsnInList: <" << sessions << "> numUnprovisioned: <"
                                << unprovisioned << "> numProvisioned: <" << provisioned << "> numTotalRes: <"
                                << provisioned + unprovisioned << ">");
        LOG4CXX_LOG(logger, at, "ARM::dump");
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Common Data PM dump");
        if (m_commonDataPM) m_commonDataPM->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Task PM dump");
        if (m_taskPM) m_taskPM->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " Journaling Manager dump");
        if (m_journalingMgr) m_journalingMgr->dump();
        LOG4CXX_LOG(logger, at, "ARM::dump" << " History Manager dump");
        if (m_historyMgr) m_historyMgr->dump();
        return 0;
    });
    // The error is taken out and deleted here, so a failed dump leaves none behind for the caller.
    if (result < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (error) vor::logError(logger, at, *error);
        delete error;
    }
    LOG4CXX_LOG(logger, at, "ARM::dump" << " Finished ..");
}
