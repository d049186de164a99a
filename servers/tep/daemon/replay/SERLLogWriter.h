#ifndef SERVERS_TEP_DAEMON_SERLLOGWRITER_H
#define SERVERS_TEP_DAEMON_SERLLOGWRITER_H

#include "servers/tep/daemon/replay/ISerlWriter.h"

#include <memory>

class SerlPme;

// The replay log writer. The log is a sequence of records, each the 24-octet
// SERLRecordHeader followed by the request exactly as sent; a reopened log
// is continued. The script (SERLLogWriterEnv.cpp) is a POSIX shell script to
// be sourced, recreating this process's environment and pointing
// KELO_SERVICE_EVENT_REPLAY_LOG at the log. Log and script are created 0600:
// they hold task data and the environment.
class SERLLogWriter : public ISerlWriter {
public:
    SERLLogWriter();
    ~SERLLogWriter() override;
    SERLLogWriter(const SERLLogWriter&) = delete;
    SERLLogWriter& operator=(const SERLLogWriter&) = delete;

    int32_t open(const ACE_CString& path) override;
    // 0, 1 when no log is open, or the file layer's code.
    int32_t write(const SerlServiceEvent& event) override;
    int32_t close() override;
    void writeEnv(const ACE_CString& directory, const ACE_CString& baseName) override;
    void setWriteEnvVars(bool on) override { writeEnvVars_ = on; }

    // The script's text for the environment entries ("NAME=value") and the
    // log path.
    static std::string scriptText(const char* const* environment, const std::string& logPath);

private:
    std::unique_ptr<SerlPme> file_;
    bool writeEnvVars_ = false;
};

#endif
