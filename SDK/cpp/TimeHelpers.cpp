#include "SDK/cpp/TimeHelpers.h"

#include <ace/Date_Time.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace kelo {
inline namespace cppapi {

TimeMark getCurrentTime(bool withDate) {
    // One reading serves both, so the date and the count name the same moment.
    const ACE_Time_Value now = ACE_OS::gettimeofday();
    TimeMark mark;
    mark.microseconds = static_cast<uint64_t>(now.sec()) * 1000000u + static_cast<uint64_t>(now.usec());
    if (withDate) mark.date = new ACE_Date_Time(now);
    return mark;
}

double getCurrentSeconds() {
    const ACE_Time_Value now = ACE_OS::gettimeofday();
    return static_cast<double>(now.sec()) + static_cast<double>(now.usec() / 1000) * 0.001;
}

void sleepMilliseconds(unsigned int count) { std::this_thread::sleep_for(std::chrono::milliseconds(count)); }

void sleepSeconds(unsigned int count) { sleepMilliseconds(count * 1000u); }

// The microseconds take six digits: 5 microseconds are ".000005", not ".5",
// which would read as half a second.
std::string formatDateTime(const ACE_Date_Time* date) {
    if (!date) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%4ld-%02ld-%02ld %02ld:%02ld:%02ld.%06ld", date->year(), date->month(),
                  date->day(), date->hour(), date->minute(), date->second(), date->microsec());
    return text;
}

std::string formatDouble(double value, int width, int precision) {
    char text[512];
    if (width >= 0)
        std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    else
        std::snprintf(text, sizeof text, "%.*f", precision, value);
    return trimSpaces(text);
}

std::string formatPercent(double fraction) {
    char text[512];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100.0);
    return text;
}

char* copyText(const char* text) {
    if (!text || !*text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

std::string trimSpaces(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Rounded to the millisecond first, so 0.9996 s past a second is the next
// second's ".000" and never a fraction printed as "1.000".
std::string formatTimestamp(double seconds) {
    const long long milliseconds = std::llround(seconds * 1000.0);
    long long whole = milliseconds / 1000;
    long long fraction = milliseconds % 1000;
    if (fraction < 0) {
        fraction += 1000;
        --whole;
    }
    const time_t moment = static_cast<time_t>(whole);
    struct tm local {};
    localtime_r(&moment, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction);
    return text;
}

std::string formatTimeOfDay(double seconds) {
    const std::string stamp = formatTimestamp(seconds);
    return stamp.size() > 11 ? stamp.substr(11) : std::string();
}

}  // namespace cppapi
}  // namespace kelo
