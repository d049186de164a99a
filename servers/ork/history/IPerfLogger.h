#ifndef SERVERS_ORK_HISTORY_IPERFLOGGER_H
#define SERVERS_ORK_HISTORY_IPERFLOGGER_H

#include <ace/SString.h>

#include <cstdint>

// The rolling file of one history table of one application. Failures are
// thrown as VorException pointers unless an operation says otherwise.
class IPerfLogger {
public:
    virtual ~IPerfLogger() = default;

    // Not supported: only logs that at ERROR level.
    virtual void logInitialize(const ACE_CString& path, const ACE_CString& applicationName,
                               const ACE_CString& tableName) = 0;
    // Keeps the settings, creates the directory and opens the live file; a
    // live file holding records of an earlier run is rolled over at once.
    virtual void logInitialize(const ACE_CString& path, const ACE_CString& applicationName,
                               const ACE_CString& tableName, char delimiter, uint64_t switchSize,
                               double switchTime, double lastingPeriod, int pollFrequency) = 0;
    // Flushes the live file to disk.
    virtual void sync() = 0;
    // Closes and reopens the live file.
    virtual void reset() = 0;
    // Starts the periodic roll-over check; the timer id or -1.
    virtual long startup() = 0;
    // Stops the check and rolls the live file over, even one holding only
    // the header. Throws nothing: a failure is the thread's last error.
    virtual void cleanup() = 0;
    // Appends the text in one write.
    virtual void writeLogEntry(const char* text) = 0;
    virtual void writeLogEntry(const ACE_CString& text) = 0;
    virtual char getDelimiter() = 0;
};

// A new file writer; the argument is not used. The caller owns it.
IPerfLogger* createPerfLogger(const ACE_CString& unused);

#endif
