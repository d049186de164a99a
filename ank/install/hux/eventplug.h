#ifndef ANK_INSTALL_HUX_EVENTPLUG_H
#define ANK_INSTALL_HUX_EVENTPLUG_H

#include "platform/evnotify/evnotify.h"

// The console manager's four events, handed whole to the event library.
enum { GUI_STARTED = 0, GUI_EXIT = 1, GUI_MEM_HIGH = 2, GUI_CPU_HIGH = 3, GUI_EVENT_COUNT = 4 };
extern const event_def GuiEventTable[GUI_EVENT_COUNT];

// Loads every plug-in of ANK_EVENT_PLUGIN ("module[arguments]..." from
// ANK_LIBDIR); without that setting, the default SNMP plug-in when
// ANK_SEC_CONF is set. hostName goes into the default's arguments. 0 or -1.
int ankconf_loadeventplug(const char* hostName);

// event_init, the plug-ins and the threshold, as the start-up does them;
// false (and events off) when the library cannot be set up.
bool setUpEvents(const char* hostName, int eventLevel);

#endif
