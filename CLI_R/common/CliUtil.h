#ifndef CLI_R_COMMON_CLIUTIL_H
#define CLI_R_COMMON_CLIUTIL_H

#include "CLI_R/common/CliUsageSpec.h"

#include "base/VorErrorInfo.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The tools' shared helpers: catalogue texts with built-in fallbacks, value
// texts for tables and message lines, checks of numeric and file arguments,
// the confirmation question and the early end on a failed step. A failed
// check raises a usage error that ends with the usage id and text.
namespace CliUtil {

const uint32_t MAX_INPUT_FILE_SIZE = 20971520;

// Catalogue lookups; a failed lookup gives the fallback and leaves the
// thread's last error as it was.
std::string getMessage(int32_t messageId, const std::string& fallback);
std::string formatMessage(int32_t messageId, const vor::ArgList& arguments, const std::string& fallback);
std::string getMessageByKey(const std::string& key, const std::string& fallback);

// Value texts.
std::string toText(int32_t value);
std::string toText(uint32_t value);
std::string toText(long value);
// A text longer than width: its first width - 1 characters and "*".
std::string fitWidth(const std::string& text, size_t width);
std::string fitWidth(uint32_t value, size_t width);
// "Mmm dd hh:mm:ss.mmm" in local time; "-" below 1 s; "" when unconvertible.
std::string formatTimeMs(time_t seconds, long microseconds);
// The 16 characters of the ctime text from its fifth one; "-" below 1 s.
std::string formatTime(time_t seconds);
// "-", "n byte", "n bytes", "n bytes (x.xx KB)" or "n bytes (x.xx MB)".
std::string sizeText(int64_t bytes);

// One line on standard output: the catalogue pattern of the id filled with
// the values, "<NULL>" when the lookup fails (the size form: an empty line).
void printMessage(int32_t messageId, const char* text);
void printMessage(int32_t messageId, const char* text, int64_t number);
void printMessage(int32_t messageId, const char* first, const char* second);
void printNumber(int32_t messageId, int64_t number);
void printTime(int32_t messageId, time_t seconds);
void printTimeMs(int32_t messageId, time_t seconds, long microseconds);
void printBool(int32_t messageId, bool value);
void printSize(int32_t messageId, int64_t bytes);

// Only the digits 0 to 9, not empty, within [minimum, maximum].
bool isNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum);
// The value, or -1 when the check fails.
int64_t toNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum);
int toNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum, uint32_t& value);
// The checked value; else error 50093 (session) or 50094 (task).
uint32_t getSessionId(const std::string& text, uint32_t maximum, uint32_t minimum, const CliUsageSpec& usage);
uint32_t getTaskId(const std::string& text, uint32_t maximum, uint32_t minimum, const CliUsageSpec& usage);
// 0 for an empty name, error 50107 for "all" in any case, else 1.
int checkAppName(const std::string& name, const CliUsageSpec& usage);
// Each run of non-delimiters; one empty text after trailing delimiters.
void tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
// The file exists, is no directory, has at most 20971520 bytes and opens
// (errors 50066, 50067, 50071, 50068).
void checkInputFile(const std::string& path, const CliUsageSpec& usage);
// The whole file and one NUL byte (errors 50068, 50069, 50070); nothing for
// an empty path.
void readInputFile(const std::string& path, const CliUsageSpec& usage, std::vector<unsigned char>& content);

// Asks until the answer is Y or N in either case and returns its first
// character. At the end of standard input it says that nothing was done
// and ends the process with status 1.
char confirm(const std::string& question);

// A negative result ends the process with status 1 after the message of the
// thread's last error on standard error.
void checkResult(int32_t result);
// The global configuration's validator of the key must exist and accept the value.
void checkConfigValue(const char* key, const char* value);

// The SOAP runtime's TLS fault and its detail on one line: the library's
// reasons without their codes and without the runtime's bare "SSL/TLS
// error" ("SSL_ERROR_SSL\nerror:0A000086:SSL routines::certificate verify
// failed" gives "certificate verify failed"; a host name the certificate
// does not carry comes as the detail).
std::string tlsFailureReason(const std::string& fault, const std::string& detail);

}  // namespace CliUtil

#endif
