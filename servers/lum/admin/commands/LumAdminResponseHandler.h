#ifndef SERVERS_LUM_LUMADMINRESPONSEHANDLER_H
#define SERVERS_LUM_LUMADMINRESPONSEHANDLER_H

#include "servers/lum/contracts/IConfig.h"

class LumAdminViewAppCommand;

// What the view commands ask of the registry.
class LumAdminResponseHandler {
public:
    explicit LumAdminResponseHandler(IConfig& config) : config_(config) {}

    // The applications the view command lists: its name (all when empty),
    // its consumers and its state filter. Permitted consumers that came out
    // empty list nothing, a permitted role without a consumer (over the
    // whole cluster) lists every consumer's; an empty result for a name
    // raises 0xc80061ab.
    void queryApps(const LumAdminViewAppCommand& command, IConfig::ApplicationMap& applications);

private:
    IConfig& config_;
};

#endif
