#ifndef COMMON_LOGGING_H
#define COMMON_LOGGING_H

#include <ace/SString.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <cstdint>

// One-time logging set-up of a process: a configuration file (given, or the
// component's in the conf folder, the XML variant first) or else a rolling
// file "<component>.<host>[.<application>[.<index>]].log" in the logs folder.
// Instance managers ("tep") with an application hold an index from 1 to 999.
void initLogging(const ACE_CString& configFile, const ACE_CString& component, const ACE_CString& application);

// The stack's logs folder initLogging found ("<home>/logs"); "" before it ran
// or when the process has no such folder.
ACE_CString logFolder();

// Removes the files of the root logger's file appenders that are still empty:
// a short-lived program that logged nothing leaves no file behind. For the
// end of such a program, when nothing logs any more.
void removeEmptyLogFiles();

// Configures logging from the file (XML when its name ends in "xml",
// properties otherwise) now and again whenever it changes, checked every
// delayMs milliseconds until the process ends. The watch stops before the
// logging library's own objects go, so a process never hangs at its exit.
void watchLoggingConfiguration(const ACE_CString& file, long delayMs);

namespace vor {

// Numeric levels of the administration requests: 0 FATAL, 1 ERROR, 2 WARN,
// 3 INFO, 5 DEBUG, 6 and 7 ALL, anything else OFF.
log4cxx::LevelPtr levelFromNumber(int32_t level);
ACE_CString levelText(int32_t level);
bool isValidLevel(int32_t level);
// "LOG_FATAL" ... "LOG_ALL", without regard to case; -1 otherwise.
int32_t levelFromText(const ACE_CString& text);
bool isKnownCategory(const ACE_CString& loggerName);
void setLogLevel(const ACE_CString& prefix, int32_t level);
void setAllLogLevels(int32_t level);
void disableAllLogging();
// The instance manager's log index ("" when none was chosen).
ACE_CString logIndex();
void releaseLogIndex();

}  // namespace vor

#endif
