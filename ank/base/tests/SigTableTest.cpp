// The portable signal table.
#include "ank/base/proc/sigtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SigTable, TranslationsParsingAndNames) {
    const struct {
        int local, index;
    } toPortable[] = {{11, 5}, {4, 1}, {13, 32}, {0, 0}, {1, 0}, {32, 0}, {33, 33}, {40, 40}, {-3, -3}};
    for (const auto& c : toPortable) EXPECT_EQ(sigToPortable_(c.local), c.index) << c.local;

    const struct {
        int index, local;
    } fromPortable[] = {{15, 11}, {9, 7}, {32, 13}, {0, 0}, {33, 33}, {-1, -1}};
    for (const auto& c : fromPortable) EXPECT_EQ(sigFromPortable_(c.index), c.local) << c.index;

    const struct {
        const char* text;
        int local;
    } parse[] = {{"TERM", 11}, {"SIGTERM", 11}, {"KILL", 7}, {"SIGUSR2", 13}, {"15", 15}, {"0", 0},
                 {"term", -1}, {"", -1},        {nullptr, -1}, {"99999999999", -1}, {"-5", -1}, {"15x", -1}};
    for (const auto& c : parse) EXPECT_EQ(sigParse_(c.text), c.local) << (c.text ? c.text : "(null)");

    const struct {
        int index;
        const char* name;
    } names[] = {{0, ""}, {1, "SIGHUP"}, {32, "SIGUSR2"}, {33, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& c : names) EXPECT_STREQ(sigName_(c.index), c.name) << c.index;
}

}  // namespace
