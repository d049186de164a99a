#include "messaging/core/FullHostName.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(FullHostNameTest, IsFoundOnceAndKept) {
    const char* name = tranzo::getFullHostName();
    ASSERT_NE(nullptr, name) << "this host's name does not resolve";
    const std::string first = name;
    EXPECT_FALSE(first.empty());
    // Later calls answer the same text from the same buffer.
    EXPECT_EQ(name, tranzo::getFullHostName());
    EXPECT_EQ(first, tranzo::getFullHostName());
    // The answer is a name, never the dotted address.
    EXPECT_NE(std::string::npos, first.find_first_not_of("0123456789."));
}

}  // namespace
