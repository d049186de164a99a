#ifndef SOLO_AGENT_SERVICESTART_H
#define SOLO_AGENT_SERVICESTART_H

#include <cstdint>

/* "-w": starts the stack's service "keloservice.4.0.0" through the service
 * manager and waits until it runs, then wait more seconds. True when it runs
 * (alreadyRunning when it ran before); false with failed set when it ended up
 * in another state; false alone when the manager or the service could not
 * be opened, the start failed otherwise or the status could not be read. */
bool startWindowsService(int32_t wait, bool* failed, bool* alreadyRunning);

#endif
