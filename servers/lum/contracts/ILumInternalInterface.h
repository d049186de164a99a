#ifndef SERVERS_LUM_ILUMINTERNALINTERFACE_H
#define SERVERS_LUM_ILUMINTERNALINTERFACE_H

#include <cstdint>

// The director's four manager singletons (registry, administration service,
// session-manager registry, security manager) as the process object drives
// them: initialise, start, shut down, rebuild after a restart. Each returns 0,
// or a negative code with the error as the calling thread's last error; a
// manager with nothing to do in a step returns 0.
class ILumInternalInterface {
public:
    virtual int32_t init() = 0;
    virtual int32_t startUp() = 0;
    virtual int32_t shutDown() = 0;
    virtual int32_t recover() = 0;

protected:
    ~ILumInternalInterface() = default;
};

#endif
