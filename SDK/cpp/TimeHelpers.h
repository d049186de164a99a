#ifndef SDK_CPP_TIMEHELPERS_H
#define SDK_CPP_TIMEHELPERS_H

#include <cstdint>
#include <string>

class ACE_Date_Time;

// Clock, sleep and text helpers of the client programs.
namespace kelo {
inline namespace cppapi {

// One moment: microseconds since 1970 and, when asked for, the same moment
// as a local calendar date that the caller deletes.
struct TimeMark {
    uint64_t microseconds = 0;
    ACE_Date_Time* date = nullptr;
};

// Now, from the real-time clock; with withDate a new calendar date of the
// same moment.
TimeMark getCurrentTime(bool withDate);
// Seconds since 1970 with a millisecond fraction.
double getCurrentSeconds();
void sleepMilliseconds(unsigned int count);
void sleepSeconds(unsigned int count);

// "YYYY-MM-DD HH:MM:SS.uuuuuu"; "" for null.
std::string formatDateTime(const ACE_Date_Time* date);
// printf "%<width>.<precision>f" (the width left out when negative), blanks trimmed.
std::string formatDouble(double value, int width, int precision);
// The fraction as a percentage with one decimal: 0.5 gives "50.0%".
std::string formatPercent(double fraction);
// The text without white space at either end.
std::string trimSpaces(const std::string& text);
// Seconds since 1970 as local "YYYY-MM-DD HH:MM:SS.mmm".
std::string formatTimestamp(double seconds);
// The "HH:MM:SS.mmm" of formatTimestamp.
std::string formatTimeOfDay(double seconds);

// A new copy of the text (free it with freeArray); null for a null or empty
// text.
char* copyText(const char* text);
// delete[] of the array, and the pointer set to null.
template <typename T>
void freeArray(T*& array) {
    delete[] array;
    array = nullptr;
}
// delete of the object, and the pointer set to null.
template <typename T>
void freeObject(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace cppapi
}  // namespace kelo

#endif
