#ifndef SERVERS_LUM_LUMADMINRESPONSEHANDLER_H
#define SERVERS_LUM_LUMADMINRESPONSEHANDLER_H

#include "servers/lum/contracts/IConfig.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

class IOrkManager;
class LumAdminViewAppCommand;

// What the view commands ask of the registry and the session-manager
// registry.
class LumAdminResponseHandler {
public:
    static LumAdminResponseHandler* instance();
    void init(IConfig* config, IOrkManager* orkManager) {
        config_ = config;
        orkManager_ = orkManager;
    }
    IConfig* getConfig() const { return config_; }
    IOrkManager* getOrkManager() const { return orkManager_; }

    // The applications the view command lists: its name (all when empty),
    // its consumers and its state filter. Permitted consumers that came out
    // empty list nothing, a permitted role without a consumer (over the
    // whole cluster) lists every consumer's; an empty result for a name
    // raises 0xc80061ab.
    void queryApps(const LumAdminViewAppCommand& command, IConfig::ApplicationMap& applications);

private:
    IConfig* config_ = nullptr;
    IOrkManager* orkManager_ = nullptr;
};

typedef ACE_Singleton<LumAdminResponseHandler, ACE_Null_Mutex> LumAdminResponseHandlerSingleton;

#endif
