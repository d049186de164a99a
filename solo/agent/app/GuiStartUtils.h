#ifndef SOLO_AGENT_GUISTARTUTILS_H
#define SOLO_AGENT_GUISTARTUTILS_H

#include <ace/SString.h>

#include <cstdint>

// Opens a web console address in the desktop's browser ("-U"). With a wait
// count above 0 the console must first answer (waitForGui with the count as
// both the time-out and the number of attempts); when it does not, the
// "did not answer" text is printed and no browser is opened (0). Otherwise
// the desktop's opener (xdg-open) is run: "Started" is printed and 0
// returned, or, when the opener is missing or fails, the reason is printed on
// the error output and 1 returned.
int32_t startGUIURL(const ACE_CString& url, int32_t waitCount);

#endif
