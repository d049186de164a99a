// The clock and text helpers of the client programs.
#include "testing/ScopedEnv.h"
#include "SDK/cpp/TimeHelpers.h"

#include <ace/Date_Time.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace {

// Local time is UTC while the object lives.
class UtcZone {
public:
    // tzset() makes the C library read TZ again, so it has to follow the change of the variable.
    UtcZone() : tz_(new testing_util::ScopedEnv("TZ", "UTC")) { tzset(); }
    ~UtcZone() {
        // Ends the override before tzset(); in the other order the library would read "UTC" once
        // more and keep it.
        tz_.reset();
        tzset();
    }

private:
    // Held by pointer so that the destructor can end it in its body. A plain member would be
    // destroyed only after the body, too late for tzset().
    std::unique_ptr<testing_util::ScopedEnv> tz_;
};

TEST(TimeHelpersTest, DateTimesPrintTheirMicrosecondsInSixDigits) {
    // ACE takes day, month, year, then the time and the microseconds. The 5 prints as .000005,
    // filled up with zeros.
    const ACE_Date_Time fiveMicroseconds(18, 12, 2025, 7, 5, 9, 5);
    EXPECT_EQ("2025-12-18 07:05:09.000005", kelo::formatDateTime(&fiveMicroseconds));
    const ACE_Date_Time halfSecond(1, 2, 2026, 23, 59, 58, 500000);
    EXPECT_EQ("2026-02-01 23:59:58.500000", kelo::formatDateTime(&halfSecond));
    EXPECT_EQ("", kelo::formatDateTime(nullptr));
}

TEST(TimeHelpersTest, NumbersAreFormattedAndTrimmed) {
    const struct {
        double value;
        int width;
        int precision;
        const char* text;
    } doubles[] = {{2.5, -1, 3, "2.500"}, {2.5, 8, 1, "2.5"}, {-1.25, 10, 2, "-1.25"}, {1234.5678, 0, 0, "1235"}};
    // Widths 8 and 10 exceed their texts, yet no padding is expected. Precision 0 rounds 1234.5678
    // to "1235".
    for (const auto& d : doubles) EXPECT_EQ(d.text, kelo::formatDouble(d.value, d.width, d.precision)) << d.text;

    EXPECT_EQ("50.0%", kelo::formatPercent(0.5));
    EXPECT_EQ("12.3%", kelo::formatPercent(0.1234));
    EXPECT_EQ("0.0%", kelo::formatPercent(0));

    EXPECT_EQ("a b", kelo::trimSpaces(" \t a b \r\n"));
    EXPECT_EQ("", kelo::trimSpaces(" \t "));
    EXPECT_EQ("x", kelo::trimSpaces("x"));
}

// A copy is its own storage; null and empty texts give no copy at all.
TEST(TimeHelpersTest, TextCopiesAreNewAndFreeingClearsThePointer) {
    char original[] = "task 7";
    char* copy = kelo::copyText(original);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(original, copy);
    // Changes the original after copying; the copy must still show the small "t".
    original[0] = 'T';
    EXPECT_STREQ("task 7", copy);
    kelo::freeArray(copy);
    EXPECT_EQ(nullptr, copy);
    kelo::freeArray(copy);  // freeing a cleared pointer again is harmless
    EXPECT_EQ(nullptr, kelo::copyText(nullptr));
    EXPECT_EQ(nullptr, kelo::copyText(""));

    int* value = new int(5);
    kelo::freeObject(value);
    EXPECT_EQ(nullptr, value);
}

TEST(TimeHelpersTest, TimestampsPrintLocalTimeWithMilliseconds) {
    UtcZone utc;
    const double second = 1766041509.0;  // 2025-12-18 07:05:09 UTC
    const struct {
        double seconds;
        const char* stamp;
    } cases[] = {
        {second + 0.25, "2025-12-18 07:05:09.250"},
        {second, "2025-12-18 07:05:09.000"},
        {second + 0.0004, "2025-12-18 07:05:09.000"},
        // Rounds into the next second rather than printing "1.000".
        {second + 0.9996, "2025-12-18 07:05:10.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stamp, kelo::formatTimestamp(c.seconds));
        // substr(11) drops the ten characters of the date and the blank after it.
        EXPECT_EQ(std::string(c.stamp).substr(11), kelo::formatTimeOfDay(c.seconds));
    }
    EXPECT_EQ("07:05:09.250", kelo::formatTimeOfDay(second + 0.25));
}

TEST(TimeHelpersTest, TheCurrentTimeAndItsDateNameTheSameMoment) {
    const kelo::TimeMark bare = kelo::getCurrentTime(false);
    EXPECT_EQ(nullptr, bare.date);
    // The lower bound, a moment in November 2023, also rules out a count in seconds or
    // milliseconds.
    EXPECT_GT(bare.microseconds, 1700000000ull * 1000000ull);

    const kelo::TimeMark mark = kelo::getCurrentTime(true);
    ASSERT_NE(nullptr, mark.date);
    // The date is the caller's to delete.
    std::unique_ptr<ACE_Date_Time> date(mark.date);
    EXPECT_GE(mark.microseconds, bare.microseconds);
    // Holds only if the count and the date come from one reading of the clock.
    EXPECT_EQ(static_cast<long>(mark.microseconds % 1000000), date->microsec());
    const time_t whole = static_cast<time_t>(mark.microseconds / 1000000);
    struct tm local {};
    localtime_r(&whole, &local);
    EXPECT_EQ(local.tm_sec, date->second());
    EXPECT_EQ(local.tm_min, date->minute());
    EXPECT_EQ(local.tm_mday, date->day());

    const double seconds = kelo::getCurrentSeconds();
    // The seconds carry whole milliseconds, so the mark is cut to milliseconds as well. A mark
    // ending in .250999 would otherwise seem later than a .250 taken after it.
    EXPECT_GE(seconds, static_cast<double>(mark.microseconds / 1000) / 1000.0);
    const double thousandths = seconds * 1000.0;
    // A double near 1.7e12 has steps of about 0.0002, hence a tolerance instead of equality.
    EXPECT_NEAR(thousandths, std::round(thousandths), 1e-3) << "a millisecond fraction";
}

}  // namespace
