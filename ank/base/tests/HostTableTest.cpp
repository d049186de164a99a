#include "ank/base/tests/InChild.h"
#include "ank/base/hosts/hosttable.h"
#include "ank/base/support/qrt_env.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using ankbase_test::runInChild;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

// The table is process-wide: every case runs in a child with a hosts file
// that gives "head" the alias "head-alias".
void inChildWithHosts(const std::function<void()>& body) {
    TempDir dir;
    writeFile(dir.file("hosts"), "10.0.0.5 head head-alias\n10.0.0.6 node1\n");
    runInChild([&] {
        setenv("ANK_CONFDIR", dir.path().c_str(), 1);
        unsetenv("ANK_HOST_CACHE_DISABLE");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        body();
    });
}

std::string nameOf(int index, int* result) {
    char buffer[256] = "";
    *result = hostNameOfIndex_(index, buffer);
    return buffer;
}

TEST(HostTable, TheNewestIndexNodeAnswersAndIsRemovedFirst) {
    inChildWithHosts([] {
        EXPECT_EQ(hostTableSet_("head", 5, -1, -1), 0);
        EXPECT_EQ(hostTableSet_("head", 5, -1, -1), 0);
        EXPECT_EQ(hostTableSet_("node1", 5, -1, -1), 0);
        hostListEntry* list = nullptr;
        EXPECT_EQ(hostTableList_(&list), 2);  // one entry per name

        int rc = 0;
        EXPECT_EQ(nameOf(5, &rc), "node1");
        EXPECT_EQ(hostIndexRemove_(5), 0);  // node1's, the newest
        EXPECT_EQ(nameOf(5, &rc), "head");
        EXPECT_EQ(hostIndexRemove_(5), 0);
        EXPECT_EQ(hostIndexRemove_(5), 0);  // head was indexed twice
        EXPECT_EQ(hostIndexRemove_(5), -1);
        EXPECT_EQ(nameOf(5, &rc), "QRT_HOST_NULL");
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(hostNameOfIndex_(5, nullptr), -1);

        hostTableSet_("head", 8, -1, -1);
        hostIndexListReset_();
        EXPECT_EQ(hostIndexRemove_(8), -1);
        EXPECT_EQ(hostTableHas_("head"), 1);  // the table itself is kept
    });
}

TEST(HostTable, LookUpsGoThroughTheCanonicalName) {
    inChildWithHosts([] {
        hostTableSet_("head", 3, 7, -5);  // a negative third value is not stored
        int pair[2] = {0, 0};
        EXPECT_EQ(hostTableGet2_("head-alias", pair), 1);
        EXPECT_EQ(pair[0], 3);
        EXPECT_EQ(pair[1], 7);
        EXPECT_EQ(hostTableGet3_("HEAD"), -1);  // never set

        hostTableSet_("head", -1, -1, 0);  // -1 keeps index and second
        EXPECT_EQ(hostTableGet3_("head"), 0);
        hostRecord* record = hostTableSet3_("head-alias", 9);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->index, 3);
        EXPECT_EQ(record->second, 7);
        EXPECT_EQ(record->third, 9);

        // Known to the name service but not in the table, and not resolvable.
        for (const char* unknown : {"node1", "no-such-host-107.invalid"}) {
            SCOPED_TRACE(unknown);
            EXPECT_EQ(hostTableHas_(unknown), 0);
            EXPECT_EQ(hostTableFind_(unknown), nullptr);
            EXPECT_EQ(hostTableGet2_(unknown, pair), 0);
            EXPECT_EQ(hostTableGet3_(unknown), -1);
            EXPECT_EQ(hostTableSet3_(unknown, 1), nullptr);
            EXPECT_EQ(hostTableRemove_(unknown), -1);
        }

        EXPECT_EQ(hostTableRemove_("head-alias"), 3);
        EXPECT_EQ(hostTableHas_("head"), 0);
        int rc = 0;
        EXPECT_EQ(nameOf(3, &rc), "QRT_HOST_NULL");
        EXPECT_EQ(hostTableRemove_("head"), -1);
    });
}

TEST(HostTable, ListsHoldAtMost256HostsInWalkOrder) {
    inChildWithHosts([] {
        hostListEntry* list = nullptr;
        EXPECT_EQ(hostTableList_(&list), 0);
        EXPECT_EQ(hostTableNames_()[0], nullptr);

        for (int i = 0; i < 300; ++i) {
            std::string name = "h" + std::to_string(i);
            hostTableSet_(name.c_str(), i, 1000 + i, -1);
        }
        sTab cursor;
        std::vector<std::string> walk;
        for (hEnt* e = h_iterFirst_(hostTableInit_(), &cursor); e; e = h_iterNext_(&cursor)) walk.push_back(e->keyname);
        ASSERT_EQ(walk.size(), 300u);

        ASSERT_EQ(hostTableList_(&list), 256);
        char** names = hostTableNames_();
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(list[i].hostName, walk[i]);
            int number = std::atoi(walk[i].c_str() + 1);
            EXPECT_EQ(list[i].index, number);
            EXPECT_EQ(list[i].second, 1000 + number);
            ASSERT_NE(names[i], nullptr);
            EXPECT_EQ(names[i], walk[i]);
        }
        EXPECT_EQ(names[256], nullptr);
    });
}

}  // namespace
