#ifndef SERVERS_TEP_DAEMON_BASICSIADAPTOR_H
#define SERVERS_TEP_DAEMON_BASICSIADAPTOR_H

#include "servers/tep/daemon/settings/ActionsPair.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/service/ServiceOutput.h"
#include "common/sync/RecursiveFutexMutex.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class VorProcessOptions;

// One service instance's process: starting it (with the pre-execution
// step that deploys its package when needed) and waiting for it to
// register over the instance protocol, the protocol requests, and taking
// it down with its whole process tree.
//
// Threads: the broker thread makes every call but terminateProcess,
// isProcessAlive and interruptService, which timers and the messaging
// thread may make while the broker thread waits; the process lock guards
// the service process, the deploy lock the pre-execution process. Service
// processes of one instance manager start one at a time (the process-wide
// start lock, held from the spawn to the end of the registration wait).
namespace tep {

class CommandResp;
class InetSiHandler;
struct ProcessExit;
class IInstanceOwner;
class ServiceProperty;

class BasicSiAdaptor : public ISiAdaptor {
public:
    // owner: the instance the adaptor reports to and queues commands with (none in some tests).
    explicit BasicSiAdaptor(IInstanceOwner* owner);
    ~BasicSiAdaptor() override;
    BasicSiAdaptor(const BasicSiAdaptor&) = delete;
    BasicSiAdaptor& operator=(const BasicSiAdaptor&) = delete;

    // The state machine's requests. Each hands every step's status to
    // handleError, which consumes a failure's error (reports it to the
    // broker when the reply flag is set, drops it otherwise).
    int32_t allocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                            bool reply) override;
    int32_t groupAllocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                 bool reply) override;
    int32_t deallocateService(ServiceProperty& property, int32_t timeout) override;
    int32_t bindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) override;
    int32_t updateSession(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply,
                          bool force) override;
    int32_t unbindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) override;
    int32_t invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                          int32_t timeout) override;
    int32_t interruptService(ServiceProperty& property, int32_t timeout) override;
    void terminateProcess(ServiceProperty& property) override;
    bool isProcessAlive(int32_t seconds) override;

    // The protocol requests: the endpoint's operations, never throwing (a
    // failure is returned as its code with its error as the thread's last error).
    virtual int32_t updateSession(ServiceProperty& property, SessionProperty& session, int32_t timeout,
                                  bool resendAll);
    // Starts the service process and waits for its registration, at most
    // registerTimeout one-second accepts. 0, or the failure's code with its
    // error as the thread's last error; never throws.
    virtual int32_t initSi(ServiceProperty& property, int32_t registerTimeout);
    // Deregisters, ends the process tree and closes the endpoint; does not
    // wait for the process. 0 or the failure's code; never throws.
    virtual int32_t finiSi(ServiceProperty& property, int32_t timeout);
    virtual int32_t loadService(ServiceProperty& property, int32_t timeout);
    virtual int32_t unloadService(ServiceProperty& property, int32_t timeout);
    virtual int32_t createService(ServiceProperty& property, int32_t timeout);
    virtual int32_t destroyService(ServiceProperty& property, int32_t timeout);
    virtual int32_t bind(ServiceProperty& property, SessionProperty& session, int32_t timeout);
    virtual int32_t unbind(ServiceProperty& property, SessionProperty& session, int32_t timeout);
    virtual int32_t invoke(ServiceProperty& property, SessionProperty* session, TaskProperty& task, int32_t timeout);
    virtual int32_t interrupt(ServiceProperty& property, int32_t timeout);

    // Turns the outcome of one request step into the configured behaviour:
    // classifies a failure (reformatError), fills the response's actions,
    // reports a failure to the broker when report is set, raises the system
    // event, tells the replay-log recorder, kills the process when needed and
    // queues a restart or an unbind with its owner. Consumes the
    // thread's last error. 0, or -1 for a failure or a blockHost kill.
    virtual int32_t handleError(int32_t status, CommandResp& response, ServiceProperty& property, bool report,
                                uint32_t taskId, uint32_t sessionId);
    // Classifies a failure of the response's method and puts the configured
    // actions into the response; may delete the given error (then null) and
    // throw its replacement (a time-out, or the process ended); may find the
    // process dead (alive becomes false).
    void reformatError(int32_t status, CommandResp& response, ServiceProperty& property, IVorErrorInfo*& error,
                       bool& alive);

    // The pre-execution step: the configured command, or the deployment
    // command for a service with a package; 0 when it ran well or had nothing
    // to do, otherwise it throws.
    int32_t runPreExec(ServiceProperty& property);

    // The program file of a command line (its first word, quotes removed) and
    // the rest of the line from the blank that ends it.
    static ACE_CString getCmdFile(const ACE_CString& commandLine, ACE_CString& arguments);
    // <KELO_HOME>/deploy[/<consumer id>]/<package dir>/.lock
    static ACE_CString getLockFileName(const ServiceProperty& property);
    // Room for the process's environment: the manager's own plus the service's variables.
    void getServiceEnvironmentSize(const ServiceProperty& property, size_t& size, size_t& count);
    // Ends a process and all its descendants.
    static void terminateChildProcess(pid_t pid);

    InetSiHandler* getHandler() const { return handler_.get(); }
    pid_t getProcessId() const { return processId_.load(); }
    bool getPreExecFlag() const { return preExecOk_.load(); }
    bool getTerminated() const { return terminated_.load(); }
    uint32_t getExitStatus() const { return exitStatus_.load(); }

protected:
    // The process-wide start lock; false when it cannot be taken.
    virtual bool acquireStartLock();
    virtual void releaseStartLock();

    void setupServiceEnvironment(VorProcessOptions& options, const ServiceProperty& property);
    void setupDefaultEnvironment(VorProcessOptions& options);
    // Starts the service process; throws when it cannot.
    void spawnProcess(VorProcessOptions& options, const ACE_CString& programFile, const ACE_CString& arguments,
                      const ACE_CString& workDir, const ACE_CString& commandLine);

private:
    static const log4cxx::LoggerPtr& logger();

    // The follow-up commands of handleError: a restart of the instance, or
    // an unbind of the session before the workload is retried.
    void queueRestart(int32_t status, ServiceMethod method, WorkloadAction onWorkload, ServiceProperty& property);
    void queueUnbind(uint32_t sessionId, ServiceProperty& property);

    // Allocation and group allocation: start and register, then create.
    int32_t allocateSteps(CommandResp& response, ServiceProperty& property, int32_t createTimeout,
                          int32_t registerTimeout, bool reply);
    int32_t startProcess(ServiceProperty& property, int32_t registerTimeout);
    int32_t waitForRegistration(ServiceProperty& property, int32_t registerTimeout, const ACE_CString& programFile);
    // The service process's own log for the next start, when the stack has a logs folder.
    void openServiceOutput(const ServiceProperty& property);
    // What the exit reason of a process that ended before it registered says
    // of its log: where it is and its last lines.
    ACE_CString serviceOutputReason();
    // The 75008 event's last argument: where the process's output went ("" when nowhere).
    ACE_CString serviceOutputNote();
    // Runs the command and gives its exit status; throws when it cannot start.
    int runDeployCommand(VorProcessOptions& options, const ACE_CString& commandFile, const ACE_CString& arguments,
                         const ACE_CString& shownCommand, std::vector<std::string>* argumentVector);

    IInstanceOwner* owner_;
    std::unique_ptr<InetSiHandler> handler_;
    // Under processLock_: the service process, 0 when there is none, and
    // its end as the exit watch sees it (null: unwatched, waitpid is asked).
    pid_t serviceProcess_ = 0;
    std::shared_ptr<const ProcessExit> serviceExit_;
    // Under processLock_: the log of the service process's standard output and error.
    std::unique_ptr<ServiceOutput> output_;
    // Under deployLock_: the pre-execution process, 0 when none runs.
    pid_t preExecProcess_ = 0;
    std::atomic<pid_t> processId_;
    std::atomic<bool> preExecOk_;
    std::atomic<bool> terminated_;
    std::atomic<uint32_t> exitStatus_;
    ACE_CString exitReason_;
    size_t baseEnvironmentCount_ = 0;
    size_t baseEnvironmentSize_ = 0;
    // Taken twice a task (isProcessAlive) and seldom contended: its taking
    // and letting go are in line rather than the C library's calls.
    tranzo::RecursiveFutexMutex processLock_;
    std::recursive_mutex deployLock_;
};

}  // namespace tep

#endif
