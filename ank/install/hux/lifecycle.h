#ifndef ANK_INSTALL_HUX_LIFECYCLE_H
#define ANK_INSTALL_HUX_LIFECYCLE_H

// After the start-up: the port probe, the server's start, the start-up
// pause, the registration of the console's URL, the server-up event and
// the watch loop. Never returns: the stop sequence ends the process with
// status 1 (the system's own form exits with -1).
[[noreturn]] void runLifecycle();

// Stops the server, reports it down and exits with status 1.
[[noreturn]] void stopSequence();

// Raises the server-down event and withdraws the registration.
void reportServerDown();

#endif
