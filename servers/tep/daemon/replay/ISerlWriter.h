#ifndef SERVERS_TEP_DAEMON_ISERLWRITER_H
#define SERVERS_TEP_DAEMON_ISERLWRITER_H

#include <ace/SString.h>

#include <cstdint>

class SerlServiceEvent;

// The writer of one service event replay log and its environment script.
// No operation throws: each answers 0 or a code, with the error kept as the
// thread's last error.
class ISerlWriter {
public:
    virtual ~ISerlWriter() = default;
    // Opens or creates the log for appending.
    virtual int32_t open(const ACE_CString& path) = 0;
    // Appends one record; 1 when no log is open.
    virtual int32_t write(const SerlServiceEvent& event) = 0;
    virtual int32_t close() = 0;
    // Writes the script <directory><baseName>.env.sh; failures are dropped.
    virtual void writeEnv(const ACE_CString& directory, const ACE_CString& baseName) = 0;
    // Whether writeEnv also lists the environment in ./envSIVars.txt.
    virtual void setWriteEnvVars(bool on) = 0;
};

#endif
