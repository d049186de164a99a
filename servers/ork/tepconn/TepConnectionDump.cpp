// The connection object's state written to the log at a chosen level.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"

using tepconn::logger;

namespace {

// 0 FATAL, 1 ERROR, 2 WARN, 3 INFO, 4 and 5 DEBUG, anything else ALL.
log4cxx::LevelPtr dumpLevel(int32_t selector) {
    switch (selector) {
        case 0:
            return log4cxx::Level::getFatal();
        case 1:
            return log4cxx::Level::getError();
        case 2:
            return log4cxx::Level::getWarn();
        case 3:
            return log4cxx::Level::getInfo();
        case 4:
        case 5:
            return log4cxx::Level::getDebug();
        default:
            return log4cxx::Level::getAll();
    }
}

}  // namespace

void TepConnectionObject::dump(int32_t selector) {
    const char* scope = "TepConnectionObject::dump";
    const log4cxx::LevelPtr level = dumpLevel(selector);
    LOG4CXX_LOG(logger(), level, scope << " Entered ..");
    vor::setLastError(nullptr);
    int32_t result = 0;
    {
        std::lock_guard<TepConnectionLock> guard(m_lock);
        result = TEP_GUARDED([&] {
            LOG4CXX_LOG(logger(), level, scope << " TEP DETAILS: TepId: <" << m_tepToRepresent.c_str()
                                               << ">, TepPid: <" << m_tepPid.c_str() << ">, Host: <"
                                               << (m_xrmRes ? m_xrmRes->getName().c_str() : "") << ">.");
            LOG4CXX_LOG(logger(), level, scope << " STATE: isReclaimed: <" << m_reclaimed.load() << ">, isSuspended: <"
                                               << m_suspended << ">, isCleanUp: <" << m_cleanUp
                                               << ">, isCommLost: <" << m_commLost << ">, isCommLostPending: <"
                                               << m_commLostPending << ">, isContextSet: <" << m_bond.contextSet
                                               << ">, isReady: <" << m_ready << ">.");
            if (m_bond.session) {
                const ACE_CString name = m_bond.session->getServiceName();
                LOG4CXX_LOG(logger(), level, scope << " SESSION DETAILS: Bound to Session: <" << m_bond.session->getId()
                                                   << ">, Service: <" << getServiceId(name).c_str() << ">, SiPid: <"
                                                   << getServicePid(name) << ">, TasksSubmitted: <"
                                                   << m_tasks.size() << ">.");
            } else {
                LOG4CXX_LOG(logger(), level, scope << " SESSION DETAILS: Tep is not bound to a session.");
            }
            return 0;
        });
    }
    if (result != 0) vor::logLastError(logger(), level);
    LOG4CXX_LOG(logger(), level, scope << " Finished ..");
}
