#ifndef SOLO_AGENT_GUISTARTUTILS_H
#define SOLO_AGENT_GUISTARTUTILS_H

#include <ace/SString.h>

#include <cstdint>

// Opens a web console address in the desktop's browser ("-U"). With a wait
// count above 0 the console must first answer (waitForGui with the count as
// both the time-out and the number of attempts); when it does not, the
// "did not answer" text is printed and no browser is opened. Otherwise the
// browser is started and "Started" printed. Always 0.
int32_t startGUIURL(const ACE_CString& url, int32_t waitCount);

#endif
