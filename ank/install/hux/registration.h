#ifndef ANK_INSTALL_HUX_REGISTRATION_H
#define ANK_INSTALL_HUX_REGISTRATION_H

// The console's URL registered with the orchestration kernel daemon under
// the current handle, and the handlers the client's event thread calls.

// Registers key with the URL as its description: flags extraFlags | 2, time
// to live 0, the three connection handlers. 0 or -1 (rud_errno set).
int registerGuiUrl(const char* key, const char* url, int extraFlags);

void onConnectionLost(const char* clientName);
void onRecovered(const char* clientName);
// The client gave up recovering: a new handle is opened (every second until
// one is) and the key registered again with flags 2; failing that, the stop
// sequence.
void onRecoveryFailed(const char* clientName, int error);

#endif
