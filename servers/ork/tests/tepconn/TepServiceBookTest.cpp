// The services an instance-manager connection keeps: found by their whole
// name only, a name set again replaced, and a process id given by service id
// to the first service in name order that has that id.
#include "servers/ork/tepconn/TepServiceBook.h"

#include <gtest/gtest.h>

namespace {

TepServiceBook::Service service(const char* id, int32_t pid = 0) {
    TepServiceBook::Service made;
    made.serviceId = id;
    made.servicePid = pid;
    return made;
}

TEST(TepServiceBookTest, AServiceIsFoundByItsWholeNameOnly) {
    TepServiceBook book;
    book.set("calc", service("1", 11));
    book.set("calcX", service("2", 22));
    book.set("", service("3", 33));
    const struct {
        const char* name;
        const char* id;  // null: not found
    } cases[] = {{"calc", "1"}, {"calcX", "2"}, {"", "3"}, {"cal", nullptr}, {"calcXY", nullptr}, {"Calc", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TepServiceBook::Service* found = book.find(c.name);
        if (!c.id) {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(ACE_CString(c.id), found->serviceId);
    }
}

TEST(TepServiceBookTest, ANameSetAgainIsReplacedAndReadinessNeedsAKnownName) {
    TepServiceBook book;
    book.set("calc", service("1", 11));
    book.set("calc", service("9", 99));
    ASSERT_NE(nullptr, book.find("calc"));
    EXPECT_EQ(ACE_CString("9"), book.find("calc")->serviceId);
    EXPECT_EQ(99, book.find("calc")->servicePid);
    EXPECT_TRUE(book.setReady("calc", true));
    EXPECT_TRUE(book.find("calc")->service_ready_or_not);
    EXPECT_FALSE(book.setReady("other", true));
}

TEST(TepServiceBookTest, AProcessIdGoesToTheFirstServiceInNameOrderWithTheId) {
    TepServiceBook book;
    // Set out of name order, both with the same id.
    book.set("zeta", service("7"));
    book.set("alpha", service("7"));
    book.set("mid", service("8"));
    EXPECT_TRUE(book.setPid("7", "4321"));
    EXPECT_EQ(4321, book.find("alpha")->servicePid);
    EXPECT_EQ(0, book.find("zeta")->servicePid);
    EXPECT_TRUE(book.setPid("8", "12"));
    EXPECT_EQ(12, book.find("mid")->servicePid);
    EXPECT_FALSE(book.setPid("5", "1"));
}

}  // namespace
