#ifndef PLATFORM_EVNOTIFY_EVNOTIFY_H
#define PLATFORM_EVNOTIFY_EVNOTIFY_H

#include <stdint.h>

/* The event-notification library. A process hands it a table of event
 * definitions, loads plug-ins (shared objects, see evnotify_plugin.h) and
 * triggers events by component and code; every event whose level passes the
 * threshold goes to every loaded plug-in. All calls are serialised inside. */
#ifdef __cplusplus
extern "C" {
#endif

/* Levels of the definitions: lower is more severe. */
#define EVNOTIFY_LEVEL_ERROR 2
#define EVNOTIFY_LEVEL_WARNING 3
#define EVNOTIFY_LEVEL_INFO 4

/* Results: 0 success, or one of these. */
#define EVNOTIFY_NOT_INITIALISED (-1)
#define EVNOTIFY_BAD_ARGUMENT (-2)
#define EVNOTIFY_UNKNOWN_EVENT (-3)
#define EVNOTIFY_LOAD_FAILED (-4)   /* not loadable, or not a plug-in */
#define EVNOTIFY_PLUGIN_FAILED (-5) /* a plug-in refused its parameter or an event */

/* One event definition. The two reserved numbers and the description are
 * kept with the row but not interpreted. */
typedef struct event_def {
    const char* component;
    int32_t code;
    const char* name;
    int32_t level;
    int32_t reserved1;
    const char* description;
    int32_t reserved2;
} event_def;

/* Starts a use of the library with a copy of the table (count rows; the first
 * row of a code counts) and the given threshold. Any earlier use is ended
 * first, as event_fini does. */
int event_init(const char* program, int count, const event_def* table, int threshold);

/* Events with a level above the threshold are not passed on; 0 passes none. */
void event_setthreshold(int threshold);

/* Loads the plug-in at that path (never searched for) and opens it with the
 * parameter (null is taken as empty). */
int event_loadplugin(const char* path, const char* parameter);

/* Writes the defined level of the event to *level; nothing is written when
 * the result is not 0. */
int event_getlevel4code(const char* component, int32_t code, int32_t* level);

/* The defined name of the event, valid until the use ends; null if unknown. */
const char* event_getname4code(const char* component, int32_t code);

/* Passes the event to every plug-in when its level passes the threshold
 * (0 when filtered out). reserved is not interpreted (callers pass 1). Every
 * plug-in gets the event even when one fails. */
int event_trigger(const char* component, int32_t code, int reserved, const char* message);

/* Closes and unloads every plug-in and forgets the table. */
void event_fini(void);

#ifdef __cplusplus
}
#endif

#endif
