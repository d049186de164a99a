#ifndef SOLO_WINGUI_SERVICE_USERMESSAGE_H
#define SOLO_WINGUI_SERVICE_USERMESSAGE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace keloservice {

/* A service program has no desktop: a message for the user is the line
 * "<caption>: <text>" on standard error, also appended to the file named by
 * PLAT_UI_LOG when that is set. */
void showMessage(const std::string& caption, const std::string& text);
/* The same on standard output: what the user asked for (the usage, the banner). */
void showNotice(const std::string& caption, const std::string& text);
/* The line on that stream and in PLAT_UI_LOG. */
void showLine(FILE* stream, const std::string& caption, const std::string& text);

/* The system's text for an error number, "System error: <n>" when it has
 * none; 0 counts as 5. */
std::string systemText(uint32_t error);

}  // namespace keloservice

#endif
