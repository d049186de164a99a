#ifndef SERVERS_LUM_LUMADMINMANAGER_H
#define SERVERS_LUM_LUMADMINMANAGER_H

#include "servers/lum/contracts/IAdminService.h"
#include "servers/lum/contracts/ILumInternalInterface.h"
#include "servers/lum/admin/LumAdminListener.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

class ConfigManager;
class ISecurity;
class OrkManager;

// The director's administration web service: the worker pool and the
// listener on the administration port, the execution queues and the way
// session-manager answers and time-outs reach waiting requests. Results are
// 0, or a negative code with the error as the calling thread's last error.
class LumAdminManager : public ILumInternalInterface, public IAdminService {
public:
    // Made on first use under a lock, never destroyed.
    static LumAdminManager* instance();
    // 4 workers, port 8080, listen back-log 5.
    LumAdminManager();
    virtual ~LumAdminManager() = default;
    LumAdminManager(const LumAdminManager&) = delete;
    LumAdminManager& operator=(const LumAdminManager&) = delete;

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

    // IAdminService
    int32_t orkTimedOut(const ACE_CString& orkId) override;
    int32_t handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                              const void* answer, const IVorErrorInfo* error) override;
    void getAdminAddress(ACE_CString& address) override;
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
