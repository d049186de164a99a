#ifndef SOLO_WINGUI_TRAYICON_PANELENVIRONMENT_H
#define SOLO_WINGUI_TRAYICON_PANELENVIRONMENT_H

#include <string>

namespace kelotray {

/* The home: the explicit one, else ServiceParameters of the service's AppID
 * key, else KELO_HOME; empty when none is set. */
std::string findHome(const std::string& explicitHome);

/* KELO_HOME, KeloWorkDir and KeloLogsDir set (the folders created) and the
 * home's program folders put in front of PATH when PATH is set. */
void setUpEnvironment(const std::string& home);

}  // namespace kelotray

#endif
