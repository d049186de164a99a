#ifndef SERVERS_LUM_LUMADMINMANAGER_H
#define SERVERS_LUM_LUMADMINMANAGER_H

#include "ILumInternalInterface.h"
#include "LumAdminListener.h"
#include "LumAdminTaskHandler.h"
#include "VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

class ConfigManager;
class ISecurity;
class OrkManager;

// The director's administration web service: the worker pool and the
// listener on the administration port, the execution queues and the way
// session-manager answers and time-outs reach waiting requests. Results are
// 0, or a negative code with the error as the calling thread's last error.
class LumAdminManager : public ILumInternalInterface {
public:
    // Made on first use under a lock, never destroyed.
    static LumAdminManager* instance();
    // 4 workers, port 8080, listen back-log 5.
    LumAdminManager();
    virtual ~LumAdminManager() = default;

    int32_t init() override { return 0; }
    // Starts the workers, then the accept thread.
    int32_t startUp() override;
    // Stops the listener only: workers stay blocked on their queue (the
    // director's own end runs on one of them).
    int32_t shutDown() override;
    // Ends the workers and waits for them, from a thread that is not one.
    void stopWorkers();
    int32_t recover() override { return 0; }
    // Reads LUM_ADMIN_THREAD_POOL_SIZE (below 1: 4) then LUM_ADMIN_PORT
    // (both required), and the optional LUM_ADMIN_IO_TIMEOUT and
    // LUM_ADMIN_REQUEST_TIMEOUT and LUM_ADMIN_REGLOCK_WAIT (seconds, default
    // 10: how long a forced registration waits for the registration lock);
    // initialises the execution queues and the
    // response handler; binds the port (the bound port is kept).
    int32_t init(ConfigManager* config, ISecurity* security, OrkManager* orkManager);

    // A session manager timed out: every request waiting for it fails.
    virtual int32_t orkTimedOut(const ACE_CString& orkId);
    // A session manager's answer (error null) or failure for the request
    // waiting under the client id.
    virtual int32_t handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                      const void* answer, const IVorErrorInfo* error);
    // "<fully qualified local host name>:<admin port>".
    virtual void getAdminAddress(ACE_CString& address);
    ACE_CString getAdminAddress() {
        ACE_CString address;
        getAdminAddress(address);
        return address;
    }

    int32_t getAdminPort() const { return adminPort_; }
    int32_t getThreadCount() const { return threadCount_; }
    LumAdminTaskHandler& workers() { return workers_; }

private:
    int32_t adminPort_;
    int32_t threadCount_;
    LumAdminTaskHandler workers_;
    LumAdminListener listener_;
    bool started_ = false;
};

#endif
