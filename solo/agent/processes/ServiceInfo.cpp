#include "solo/agent/processes/ServiceInfo.h"

#include "solo/agent/support/RudResourceConf.h"
#include "base/TextUtil.h"

#include <strings.h>

namespace {
const int32_t ENTRY_MISSING = 2;
// Scripts are ".sh" files on this platform.
const char* const SCRIPT_SUFFIX = ".sh";

bool endsWithIgnoreCase(const ACE_CString& text, const char* suffix) {
    ACE_CString tail(suffix);
    return text.length() > tail.length() &&
           strcasecmp(text.substring(text.length() - tail.length()).c_str(), suffix) == 0;
}
}  // namespace

int32_t LumInfo::load() {
    RudHostInfo admin;
    RudHostInfo sdk;
    RudResourceConf* conf = RudResourceConf::instance();
    if (conf->getServiceByName("LUM_ADMIN", admin) != 0) return ENTRY_MISSING;
    if (conf->getServiceByName("LUM_SDK", sdk) != 0) return ENTRY_MISSING;
    adminPort = toString(admin.getPort());
    clientPort = toString(sdk.getPort());
    hostName = admin.getHost();
    commandLine = admin.getCmd();
    return 0;
}

int32_t BaxInfo::load() {
    RudHostInfo bax;
    if (RudResourceConf::instance()->getServiceByName("BAX", bax) != 0) return ENTRY_MISSING;
    port = toString(bax.getPort());
    hostName = bax.getHost();
    commandLine = bax.getCmd();
    return 0;
}

int32_t GUIInfo::load() {
    RudHostInfo gui;
    if (RudResourceConf::instance()->getServiceByName("WEBGUI", gui) != 0) return ENTRY_MISSING;
    port = toString(gui.getPort());
    // A console on "localhost" listens on the loopback address only: its
    // address names that, not the host's name, which may resolve elsewhere.
    hostName = gui.namedLocalhost() ? ACE_CString("localhost") : gui.getHost();
    commandLine = gui.getCmd();
    if (!endsWithIgnoreCase(commandLine, SCRIPT_SUFFIX)) commandLine += SCRIPT_SUFFIX;
    return 0;
}
