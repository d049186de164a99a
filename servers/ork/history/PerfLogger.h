#ifndef SERVERS_ORK_HISTORY_PERFLOGGER_H
#define SERVERS_ORK_HISTORY_PERFLOGGER_H

#include "servers/ork/history/IPerfLogger.h"

#include <ace/Recursive_Thread_Mutex.h>

#include <ctime>

// The rolling history file of one table: "<path>/<application>_<table>.kelodb"
// is the live file; a new one starts with the two header lines; it is rolled
// over to "<live>.<UTC time stamp>" at start (when it holds records), by
// size or age on the process-wide timer, and at cleanup. The file, the
// writes and the periodic check share one recursive lock, so a roll-over
// never splits a line.
class PerfLogger : public virtual IPerfLogger {
public:
    // "#Protocolversion=3\n#VORversion=4.0.0\n"
    static const char* const HEADER;

    PerfLogger();
    ~PerfLogger() override;
    PerfLogger(const PerfLogger&) = delete;
    PerfLogger& operator=(const PerfLogger&) = delete;

    void logInitialize(const ACE_CString& path, const ACE_CString& applicationName,
                       const ACE_CString& tableName) override;
    void logInitialize(const ACE_CString& path, const ACE_CString& applicationName, const ACE_CString& tableName,
                       char delimiter, uint64_t switchSize, double switchTime, double lastingPeriod,
                       int pollFrequency) override;
    void sync() override;
    void reset() override;
    long startup() override;
    void cleanup() override;
    void writeLogEntry(const char* text) override;
    void writeLogEntry(const ACE_CString& text) override;
    char getDelimiter() override { return delimiter_; }

    // The periodic check: rolls a file over that reached the switch size, or
    // that holds records and is older than the switch time.
    void switchIfNecessary();
    const ACE_CString& getLivePath() const { return livePath_; }

private:
    void open();
    // False when closing failed (logged at WARN level).
    bool close();
    void writeHeader();
    bool isOnlyheader();
    // Logs its failures at WARN level; throws nothing.
    void switchFile();
    void createDirectories();
    // The open file's size, -1 when none is open.
    int64_t openFileSize();
    bool liveFileAccessible() const;

    ACE_Recursive_Thread_Mutex lock_;
    ACE_CString directory_;
    ACE_CString applicationName_;
    ACE_CString tableName_;
    ACE_CString fileName_;
    ACE_CString livePath_;
    int handle_ = -1;
    double lastingPeriod_ = 0;
    uint64_t switchSize_ = 0;
    double switchTime_ = 0;
    time_t lastSwitch_ = 0;
    int pollFrequency_ = 0;
    long timerId_ = -1;
    char delimiter_ = ',';
    ACE_CString header_;
};

#endif
