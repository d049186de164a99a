#ifndef SOLO_AGENT_GUIADDRESS_H
#define SOLO_AGENT_GUIADDRESS_H

#include <ace/SString.h>

#include <cstdint>

// The web console's address, from the "WEBGUI" entry of the resource file in
// use (read again first when it changed).

// The entry's host and port; false (port -1) when there is no entry or port.
bool getGuiHostPort(int32_t& port, ACE_CString& host);
// "http://<host>:<port>/corvane", or the catalogue text saying that the
// address is not known when there is no entry.
ACE_CString getGuiUrl();
// Whether what getGuiUrl gave is an address (and not that text).
bool isGuiUrl(const ACE_CString& text);
// Tries up to `attempts` connections to the console, each limited to
// `seconds`, one second apart; true at the first that connects. True at once
// for attempts of 0 or below; false when there is no entry.
bool waitForGui(int32_t seconds, int32_t attempts);

#endif
