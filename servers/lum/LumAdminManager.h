#ifndef SERVERS_LUM_LUMADMINMANAGER_H
#define SERVERS_LUM_LUMADMINMANAGER_H

#include "ILumInternalInterface.h"
#include "VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

class ConfigManager;
class KeloSecurityManager;
class OrkManager;

// The director's administration service, as far as the session-manager side
// needs it today: its address and the two ways session-manager news reach it.
// (Stand-in: no listener and no worker pool yet; the administration
// service's own issue replaces the inside.)
class LumAdminManager : public ILumInternalInterface {
public:
    // Made on first use under a lock, never destroyed.
    static LumAdminManager* instance();
    LumAdminManager() = default;
    virtual ~LumAdminManager() = default;

    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override { return 0; }
    int32_t recover() override { return 0; }
    // Reads LUM_ADMIN_PORT and LUM_ADMIN_THREAD_POOL_SIZE (below 1: 4) from
    // the registry; a missing key is that key's error.
    int32_t init(ConfigManager* config, KeloSecurityManager* security, OrkManager* orkManager);

    // "<local host name>:<admin port>".
    virtual ACE_CString getAdminAddress() const;
    int32_t getThreadPoolSize() const { return threadPoolSize_; }

    // A session manager is gone: the requests waiting for its answers are
    // answered with an error. None can wait yet: a DEBUG line.
    virtual void orkGone(const ACE_CString& orkId);
    // A session manager's answer to the administration request waiting under
    // the client id (payload: the answer's record, by its kind; null for
    // none). None can wait yet: discarded with a DEBUG line; 0.
    virtual int32_t answerEntry(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                const void* payload, const IVorErrorInfo* error);

private:
    int32_t adminPort_ = 0;
    int32_t threadPoolSize_ = 4;
};

#endif
