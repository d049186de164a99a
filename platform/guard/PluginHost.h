#ifndef PLATFORM_GUARD_PLUGINHOST_H
#define PLATFORM_GUARD_PLUGINHOST_H

#include "platform/guard/sec_plugin.h"

#include <string>

// The host side of the plug-in contract: one plug-in per process, loaded by
// bare name from one folder (or by a path inside ANK_LIBDIR), its operation
// table checked. Loading and
// unloading take one lock, so concurrent first users never load twice.
namespace guard_host {

// The file a plug-in name stands for inside the folder, or "" when the name
// may not be loaded: it must be a bare "<name>.so" (no '/', not the bare
// suffix). "sec_kelo_default.so" is another name of "sec_ank_default.so".
std::string pluginFile(const std::string& folder, const std::string& name);

// A plug-in given by path: its resolved path when that lies inside the
// folder ANK_LIBDIR names (resolved too), else "".
std::string pluginPath(const std::string& name);

// The folder that holds this library (libguard.so): the installation's
// library folder, where plug-ins are found.
std::string libraryFolder();

// Loads the plug-in (SEC_OK at once when one is loaded) with the rules of
// sec_initialize (guard.h).
int load(const char* name, const char* param);
// Unloads it; SEC_OK also when nothing is loaded.
int unload();

// The operation table of the loaded plug-in, or null.
const SecPluginOps* operations();

// The host services handed to plug-ins.
const SecPluginHostTable& hostTable();

}  // namespace guard_host

#endif
