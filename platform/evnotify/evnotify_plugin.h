#ifndef PLATFORM_EVNOTIFY_EVNOTIFY_PLUGIN_H
#define PLATFORM_EVNOTIFY_EVNOTIFY_PLUGIN_H

#include <stdint.h>

/* What an event plug-in exports, by these C names:
 *
 *   int  evnotify_plugin_open(const char* parameter, void** state);
 *        Called once per load with the parameter text; 0 accepts, and *state
 *        is handed back to the two calls below. Anything else refuses the load.
 *   int  evnotify_plugin_notify(void* state, const evnotify_event* event);
 *        Called for each event that passes the threshold; 0 on success. The
 *        event and its texts live only for the call.
 *   void evnotify_plugin_close(void* state);
 *        Called once when the library's use ends.
 *
 * Calls are serialised by the library; a plug-in must not call back into it.
 * One module may be loaded more than once: each load has its own state. */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct evnotify_event {
    const char* program;
    const char* component;
    int32_t code;
    const char* name;
    int32_t level;
    const char* message;
} evnotify_event;

typedef int (*evnotify_plugin_open_fn)(const char* parameter, void** state);
typedef int (*evnotify_plugin_notify_fn)(void* state, const evnotify_event* event);
typedef void (*evnotify_plugin_close_fn)(void* state);

#ifdef __cplusplus
}
#endif

#endif
