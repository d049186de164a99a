// Log-level forwarding: a new setting for the application's instance
// managers, and the replay of the stored settings at registration.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "common/logging/Logging.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"

using tepconn::logger;

// Only an exception out of the send makes the result non-zero: the lambda itself returns 0, and
// TEP_GUARDED turns the exception into a code.
int32_t TepConnectionObject::setLogLevel(const ACE_CString& loggerList, int32_t level) {
    const char* scope = "TepConnectionObject::setLogLevel() ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "  m_tepToRepresent='" << m_tepToRepresent.c_str() << "'."
                                     << " loggerList='" << loggerList.c_str() << "' new log level setting='"
                                     << vor::levelText(level).c_str());
    const int32_t hr = TEP_GUARDED([&] {
        // A setting that cannot be sent is dropped: it is no loss of the connection.
        ITepSessionClient::setLogLevel(&loggerList, level);
        return 0;
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
    return hr;
}

// Replays the application's remembered levels in the order of the logger names. An application
// without any leaves the table empty, so nothing is sent.
void TepConnectionObject::setLogLevel() {
    const char* scope = "TepConnectionObject::setLogLevel() ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "  m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    const int32_t hr = TEP_GUARDED([&] {
        const ACE_CString application = m_arm->getApplicationName();
        TepLogLevelBook::Levels levels;
        // Works on a copy, so the book's lock is not held while the settings are sent.
        m_manager.logLevels().levelsOf(application, levels);
        IVorTep& tep = *this;
        // Each call guards its own send and its result is dropped, so one setting that fails does
        // not keep the following ones from going out.
        for (const auto& setting : levels) tep.setLogLevel(setting.first, setting.second);
        return 0;
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
}
