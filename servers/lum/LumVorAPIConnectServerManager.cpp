#include "LumVorAPIConnectServerManager.h"

VorAPIConnectServerManager::VorAPIConnectServerManager()
    : LumListenerHandler("IVorAPIConnect", "lum.orkManager.VorAPIConnectServerManager") {}
