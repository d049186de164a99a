#ifndef SERVERS_LUM_LUMADMINRESPONSEHANDLER_H
#define SERVERS_LUM_LUMADMINRESPONSEHANDLER_H

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

class IConfig;
class IOrkManager;

// What the view commands ask of the registry and the session-manager
// registry; for now it only keeps both (its queries come with the view
// command).
class LumAdminResponseHandler {
public:
    static LumAdminResponseHandler* instance();
    void init(IConfig* config, IOrkManager* orkManager) {
        config_ = config;
        orkManager_ = orkManager;
    }
    IConfig* getConfig() const { return config_; }
    IOrkManager* getOrkManager() const { return orkManager_; }

private:
    IConfig* config_ = nullptr;
    IOrkManager* orkManager_ = nullptr;
};

typedef ACE_Singleton<LumAdminResponseHandler, ACE_Null_Mutex> LumAdminResponseHandlerSingleton;

#endif
