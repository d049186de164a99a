/*
 * Converts between a broken-down time and the underscore-joined stamp of seven numbers, shifting
 * year and month between calendar values and the offsets of std::tm. Reading splits the text,
 * fills up missing numbers, checks year and month, and only then writes the result.
 */
#include "servers/ork/history/TimeConverter.h"

#include "servers/ork/history/HistoryErrors.h"
#include "base/VorException.h"

#include <cstdlib>
#include <vector>

// Numbers are not zero-padded: 8 February 2008, 00:05:37 without daylight saving gives
// "2008_2_8_0_5_37_0".
ACE_CString TimeConverter::toString(const std::tm& time) {
    const int fields[] = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour,
                          time.tm_min,         time.tm_sec,     time.tm_isdst};
    ACE_CString text;
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        if (i > 0) text += "_";
        text += std::to_string(fields[i]).c_str();
    }
    return text;
}

void TimeConverter::fromString(const ACE_CString& text, std::tm& time) {
    std::vector<long> numbers;
    const char* cursor = text.c_str();
    const char* end = cursor + text.length();
    while (cursor < end) {
        while (cursor < end && *cursor == '_') ++cursor;
        if (cursor >= end) break;
        const char* start = cursor;
        while (cursor < end && *cursor != '_') ++cursor;
        numbers.push_back(std::strtol(std::string(start, cursor).c_str(), nullptr, 10));
    }
    // Brings the list to exactly seven, so the fixed indexes below are valid for short text and
    // surplus numbers are dropped.
    numbers.resize(7, 0);
    if (numbers[0] == 0 || numbers[1] < 1)
        vor::throwError(history::TIME_STAMP_INVALID, "", vor::location("TimeConverter", __LINE__), {text});
    // Assigned after the check, so a rejected text leaves the caller's time untouched.
    time = std::tm();
    time.tm_year = static_cast<int>(numbers[0] - 1900);
    time.tm_mon = static_cast<int>(numbers[1] - 1);
    time.tm_mday = static_cast<int>(numbers[2]);
    time.tm_hour = static_cast<int>(numbers[3]);
    time.tm_min = static_cast<int>(numbers[4]);
    time.tm_sec = static_cast<int>(numbers[5]);
    time.tm_isdst = static_cast<int>(numbers[6]);
}
