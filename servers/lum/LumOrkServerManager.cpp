#include "LumOrkServerManager.h"

OrkServerManager::OrkServerManager(const char* interfaceName, ACE_Event* registerEvent)
    : LumListenerHandler(interfaceName, "lum.orkManager.OrkServerManager"), registerEvent_(registerEvent) {}
