#ifndef SERVERS_LUM_LUMADMINEXEC_H
#define SERVERS_LUM_LUMADMINEXEC_H

#include "servers/lum/admin/AdminManagers.h"
#include "servers/lum/admin/IAdminCommand.h"
#include "base/VorErrorInfo.h"

#include <ace/Hash_Map_Manager_T.h>
#include <ace/Null_Mutex.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>
#include <ace/Singleton.h>

#include <cstdint>
#include <utility>

struct soap;
class IConfig;
class IOrkManager;
class ISecurity;
class LumAdminTaskData;
class LumAdminConnectionLoop;
class LumAdminTaskHandler;

// Runs the administration commands and decides when each answer is due: a
// command that asks session managers waits in the waiting map, keyed by its
// client id, until every one of them has answered, failed or timed out; then
// its item goes to the workers' queue. Lock order: the execution lock, then
// the waiting map's lock (both recursive).
class LumAdminExec {
public:
    static LumAdminExec* instance();
    LumAdminExec();
    virtual ~LumAdminExec();
    LumAdminExec(const LumAdminExec&) = delete;
    LumAdminExec& operator=(const LumAdminExec&) = delete;

    // Keeps the managers and the worker pool (none owned). A request still
    // waiting `requestTimeout` seconds after it started is given up (0: never).
    void init(IConfig* config, ISecurity* security, IOrkManager* orkManager, LumAdminTaskHandler* workers,
              int32_t requestTimeout = 0);
    // The managers handed to every command made here; the connection loop
    // is the workers' (none: the worker writes the answers).
    AdminManagers managers() const;

    // Runs a new command on the request's context: SOAP_OK, or SOAP_FAULT
    // with the command's fault put on the context for the serve loop.
    int executeCommand(Ref<IAdminCommand> command, struct soap* context);
    // Makes the request's command, handing it the managers, and runs it as
    // executeCommand does.
    template <class Command, class... Arguments>
    int runCommand(struct soap* context, Arguments&&... arguments) {
        Ref<IAdminCommand> command(new Command(context, managers(), std::forward<Arguments>(arguments)...));
        return executeCommand(command, context);
    }
    // Enters the item under its client id (an id already present keeps its
    // entry); 0, -1 when the map's lock is not available; raises 0xc8006298.
    int32_t addTaskDataToWaitQueue(LumAdminTaskData* item);
    // Queues the item for a worker; raises 0xc8006298.
    void addTask(LumAdminTaskData* item);
    void removeFromWaitQueue(const ACE_CString& clientId);
    // Routes one session manager's answer or failure (the error stays the
    // caller's) to the command waiting under the client id.
    int32_t handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                              const void* answer, const IVorErrorInfo* error);
    // Fails every waiting command's wait for that session manager (25255).
    void orkTimedOut(const ACE_CString& orkId);
    // Gives up the requests whose time is over: each gets the 25255 failure
    // and is queued for its answer. Run periodically.
    void expireWaiting();
    // Ends the periodic pass of expireWaiting; the director's clean-up calls
    // it while the timer service still runs.
    void stopExpiry();

private:
    typedef ACE_Hash_Map_Manager_Ex<ACE_CString, LumAdminTaskData*, ACE_Hash<ACE_CString>, ACE_Equal_To<ACE_CString>,
                                    ACE_Recursive_Thread_Mutex>
        WaitingMap;
    // The waiting items, copied under the map's lock.
    void waitingItems(ACE_Unbounded_Set<LumAdminTaskData*>& items);

    WaitingMap waiting_;
    ACE_Recursive_Thread_Mutex execLock_;
    IConfig* config_ = nullptr;
    ISecurity* security_ = nullptr;
    IOrkManager* orkManager_ = nullptr;
    LumAdminTaskHandler* workers_ = nullptr;
    int32_t requestTimeout_ = 0;
    long expiryTimer_ = -1;
};

typedef ACE_Singleton<LumAdminExec, ACE_Null_Mutex> LumAdminExecSingleton;

#endif
