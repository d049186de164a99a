// The communication operations added for the environment library.
#include "ank/base/hosts/comm_view.h"
#include "ank/base/hosts/hostent_util.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace {

TEST(CommView, HostByNameFillsTheCallersEntry) {
    struct hostent entry {};
    ASSERT_EQ(getHostByName_("localhost", &entry), &entry);
    EXPECT_EQ(entry.h_addrtype, AF_INET);
    ASSERT_NE(entry.h_addr_list[0], nullptr);
    EXPECT_EQ(dottedAddress_(entry.h_addr_list[0]), "127.0.0.1");
    hostentFree_(&entry);

    const char* unresolvable[] = {"", "no-such-host.invalid"};
    for (const char* name : unresolvable) {
        qserrno = 0;
        EXPECT_EQ(getHostByName_(name, &entry), nullptr) << name;
        EXPECT_EQ(qserrno, 46);
    }
    EXPECT_EQ(getHostByName_("localhost", nullptr), nullptr);
}

}  // namespace
