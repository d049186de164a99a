#ifndef SERVERS_ORK_HISTORY_TIMECONVERTER_H
#define SERVERS_ORK_HISTORY_TIMECONVERTER_H

#include <ace/SString.h>

#include <ctime>

// The time stamp of a rolled history file: year, month (1 to 12), day, hour,
// minute, second and the daylight-saving flag, in decimal, joined by "_".
class TimeConverter {
public:
    // Never fails.
    static ACE_CString toString(const std::tm& time);
    // Several "_" in a row separate like one, missing numbers read as 0;
    // weekday and day of the year are left 0. A year of 0 or a month below 1
    // throws 0x8f013881 with the whole text.
    static void fromString(const ACE_CString& text, std::tm& time);
};

#endif
