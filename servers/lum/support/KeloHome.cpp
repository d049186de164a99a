/*
 * Looks the folder up afresh on each call, caching nothing.
 */
#include "servers/lum/support/KeloHome.h"

#include <cstdlib>
#include <unistd.h>

namespace lum {

ACE_CString keloHome() {
    const char* home = std::getenv("KELO_HOME");
    if (home && *home) return home;
    char directory[512];
    // Fails for a path over 511 characters.
    if (getcwd(directory, sizeof directory)) return directory;
    return ".";
}

}  // namespace lum
