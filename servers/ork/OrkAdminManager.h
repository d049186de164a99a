#ifndef SERVERS_ORK_ORKADMINMANAGER_H
#define SERVERS_ORK_ORKADMINMANAGER_H

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>

// The session manager's answering desk for the director's administration
// requests. This form keeps only the log levels set for each application's
// instance-manager loggers, which a registering instance manager receives;
// the queries, the controls and the forwarding of a new level come with
// the administration itself.
class OrkAdminManager {
public:
    // Logger name -> level, ordered by the name.
    typedef std::map<ACE_CString, int32_t> LoggerLevels;

    // Made on first use and kept until the process ends.
    static OrkAdminManager* instance();

    // Remembers the level of the application's logger, replacing an earlier
    // level of the same logger; 0.
    int32_t setLogLevel(const ACE_CString& applicationName, const ACE_CString& loggerName, int32_t level);
    // Replaces the table with a copy of the application's remembered levels;
    // leaves it alone when the application has none.
    void getLoggerLevels(const ACE_CString& applicationName, LoggerLevels& levels);

private:
    OrkAdminManager() = default;

    std::map<ACE_CString, LoggerLevels> m_loggerLevels;
    std::recursive_mutex m_lock;
};

#endif
