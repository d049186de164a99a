#include "ank/install/hux/eventplug.h"

#include "ank/install/hux/rud/rud_api.h"
#include "ank/base/support/rud_log.h"

#include <cstdio>
#include <cstring>
#include <string>

const event_def GuiEventTable[GUI_EVENT_COUNT] = {
    {"GUI", GUI_STARTED, "GUI_STARTED", 4, 1, "GUI service started", 2},
    {"GUI", GUI_EXIT, "GUI_EXIT", 2, 1, "GUI service exits", 1},
    {"GUI", GUI_MEM_HIGH, "GUI_MEM_HIGH", 3, 1, "GUI service is using high memory", 3},
    {"GUI", GUI_CPU_HIGH, "GUI_CPU_HIGH", 3, 1, "GUI service is using high cpu", 3},
};

int ankconf_loadeventplug(const char* hostName) {
    char* libDir = rud_getconfparam("ANK_LIBDIR", nullptr);
    if (!libDir) {
        rud_perror("rud_getconfparam(\"ANK_LIBDIR\")");
        return -1;
    }
    char* configured = rud_getconfparam("ANK_EVENT_PLUGIN", nullptr);
    std::string list;
    if (configured) {
        list = configured;
    } else {
        char* secConf = rud_getconfparam("ANK_SEC_CONF", nullptr);
        if (!secConf) {
            rud_logMessage(7, "Cannot get both ANK_EVENT_PLUGIN and ANK_SEC_PATH from ank.conf, exiting");
            rud_free_string(&libDir);
            return -1;
        }
        char text[1024];
        std::snprintf(text, sizeof text, "eventplugin_snmp[SINK=%s,MIBDIRS=%s/mibs]", hostName, secConf);
        rud_free_string(&secConf);
        list = text;
        rud_logMessage(7, "Cannot get ANK_EVENT_PLUGIN from ank.conf, use default setting %s", list.c_str());
    }
    rud_logMessage(7, "ANK_LIBDIR=%s", libDir);
    rud_logMessage(7, "ANK_EVENT_PLUGIN=%s", list.c_str());

    // Items are "module[arguments]"; the module is taken as written, blanks
    // and commas included.
    int result = 0;
    size_t position = 0;
    for (;;) {
        size_t open = list.find('[', position);
        if (open == std::string::npos) break;
        size_t close = list.find(']', open + 1);
        if (close == std::string::npos) break;
        const std::string module = list.substr(position, open - position);
        const std::string arguments = list.substr(open + 1, close - open - 1);
        const std::string path = std::string(libDir) + "/" + module;
        rud_logMessage(7, "calling event_loadplugin(%s, %s)", path.c_str(), arguments.c_str());
        if (event_loadplugin(path.c_str(), arguments.c_str()) != 0) {
            rud_logMessage(3, "event_loadplugin(%s, %s) failed", path.c_str(), arguments.c_str());
            result = -1;
            break;
        }
        position = close + 1;
    }
    rud_free_string(&configured);
    rud_free_string(&libDir);
    return result;
}

bool setUpEvents(const char* hostName, int eventLevel) {
    bool on = true;
    if (event_init("hux", GUI_EVENT_COUNT, GuiEventTable, 3) != 0) {
        rud_logMessage(3, "event_init() failed");
        on = false;
    }
    if (on && ankconf_loadeventplug(hostName) < 0) {
        rud_logMessage(3, "ankconf_loadeventplug() failed");
        on = false;
    }
    event_setthreshold(eventLevel);
    return on;
}
