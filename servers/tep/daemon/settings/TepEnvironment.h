#ifndef SERVERS_TEP_DAEMON_TEPENVIRONMENT_H
#define SERVERS_TEP_DAEMON_TEPENVIRONMENT_H

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

// The instance manager process's environment answers, asked by the service
// instances, the brokers and the link: the host, the process, the program's
// path and the installation it runs from. The process has one environment,
// so there is one object (made on first use, never deleted). Each answer
// is kept once it is known; one that is still empty is looked up again on
// the next call.
namespace tep {

class TepEnvironment {
public:
    static TepEnvironment& instance();

    // The service manager's start: argv[0] of the process, and the host
    // name and process id read anew.
    void setProgram(const ACE_CString& programPath);

    ACE_CString getHostName() const;
    ACE_CString getPidNum() const;
    // argv[0] of the process.
    ACE_CString getTepStartCmd() const;
    // KELO_HOME.
    ACE_CString getKeloHome() const;
    // The environment answers are read once; tests that change the
    // environment make the next questions read it again.
    void forgetEnvironment();
    // Program search path of service processes: <KELO_HOME>/<version>/<type>/lib64,
    // <KELO_HOME>/<version>/<type>/bin, then the inherited PATH, joined by ":".
    ACE_CString getEnvPath() const;
    // Library search path of service processes: the inherited LD_LIBRARY_PATH.
    ACE_CString getEnvLibPath() const;
    // From the running program's path <root>/<version>/<type>/bin/<program>;
    // empty when it has too few parts.
    ACE_CString getKELOVersionNum() const;
    ACE_CString getKELOBinaryType() const;

    TepEnvironment(const TepEnvironment&) = delete;
    TepEnvironment& operator=(const TepEnvironment&) = delete;

private:
    TepEnvironment();

    mutable ACE_Recursive_Thread_Mutex lock_;
    ACE_CString hostName_;
    ACE_CString processId_;
    ACE_CString programPath_;
    mutable ACE_CString envPath_;
    mutable ACE_CString envLibPath_;
    mutable ACE_CString keloHome_;
    mutable ACE_CString versionNum_;
    mutable ACE_CString binaryType_;
};

}  // namespace tep

#endif
