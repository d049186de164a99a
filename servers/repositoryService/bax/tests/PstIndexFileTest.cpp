/*
 * Tests the file that records, for each package, the state of its hosts. As with a plain index,
 * changes collect in a PstIndexFile object and reach .persist only through writeServiceFile; a new
 * object then reads them back into tables keyed by package and host. The tests fix the line layout
 * and its order, the replacement of records, and the treatment of damaged lines and unsuitable
 * names.
 */
#include "servers/repositoryService/bax/storage/PstIndexFile.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::writeFile;

class PstIndexFileTest : public ::testing::Test {
protected:
    std::string persistText() const { return readFile(dir.file(".persist")); }

    testing_util::TempDir dir;
};

TEST_F(PstIndexFileTest, HostsAreWrittenInByteOrder) {
    PstIndexFile persist(dir.path().c_str());
    EXPECT_EQ(0, persist.getNumEntries());
    // A line holds the package, the number of hosts, and then four fields for each host: name,
    // time, state and text. The packages are filled alternately to show that each add gathers the
    // hosts of its own package only.
    ASSERT_EQ(0, persist.addServiceEntry("risk", "hostB", 1000000000, 9, "error text of hostB"));
    ASSERT_EQ(0, persist.addServiceEntry("other", "a", 1000000001, 7, ""));
    ASSERT_EQ(0, persist.addServiceEntry("risk", "hostA", 1000000000, 7, ""));
    ASSERT_EQ(0, persist.addServiceEntry("other", "B", 1000000002, 8, ""));
    ASSERT_EQ(0, persist.writeServiceFile());
    // A rewritten package moves to the end; "B" sorts before "a".
    EXPECT_EQ(
        "risk|2|hostA|1000000000|7||hostB|1000000000|9|error text of hostB\r\n"
        "other|2|B|1000000002|8||a|1000000001|7|\r\n",
        persistText());
}

TEST_F(PstIndexFileTest, SettingAKnownHostReplacesItsRecord) {
    PstIndexFile persist(dir.path().c_str());
    persist.addServiceEntry("risk", "hostA", 1000000000, 9, "failed");
    persist.addServiceEntry("risk", "hostB", 1000000000, 7, "");
    // The known host gets the new time, state and text, the old "failed" disappears, and the count
    // stays at 2. "hostB" keeps its record although the whole line is rewritten.
    persist.addServiceEntry("risk", "hostA", 1000000500, 7, "");
    ASSERT_EQ(0, persist.writeServiceFile());
    EXPECT_EQ("risk|2|hostA|1000000500|7||hostB|1000000000|7|\r\n", persistText());
}

TEST_F(PstIndexFileTest, ARestartReadsBackEveryPackage) {
    {
        PstIndexFile persist(dir.path().c_str());
        persist.addServiceEntry("risk", "hostA", 1000000000, 7, "");
        persist.addServiceEntry("risk", "hostB", 1000000001, 9, "error text of hostB");
        persist.addServiceEntry("calc", "hostC", 1000000002, 10, "");
        ASSERT_EQ(0, persist.writeServiceFile());
    }
    // The first object is gone by now, so everything found below must have come from the file.
    PstIndexFile persist(dir.path().c_str());
    EXPECT_EQ(1, persist.doesEntryExist("risk"));
    HMPackageTable packages;
    ASSERT_EQ(0, persist.getServiceEntryByName(packages));
    ASSERT_EQ(2u, packages.size());
    const HMHostTable& risk = packages["risk"];
    ASSERT_EQ(2u, risk.size());
    const HMElement& b = *risk.at("hostB");
    EXPECT_EQ(9, b.state);
    EXPECT_EQ(1000000001, b.time);
    EXPECT_STREQ("error text of hostB", b.text.c_str());
    // The line has no fields for the user name and the two flags, so these come back empty and
    // false after a restart.
    EXPECT_STREQ("", b.userName.c_str());
    EXPECT_FALSE(b.uninstall);
    EXPECT_FALSE(b.resource);
    EXPECT_STREQ("", risk.at("hostA")->text.c_str());
    EXPECT_EQ(10, packages["calc"].at("hostC")->state);

    HMHostTable hosts;
    // An unknown package is reported by -1, and the caller's table gets no records.
    EXPECT_EQ(-1, persist.getServiceEntryByName("missing", hosts));
    EXPECT_TRUE(hosts.empty());
}

TEST_F(PstIndexFileTest, RemovingAPackageDropsItsLine) {
    PstIndexFile persist(dir.path().c_str());
    persist.addServiceEntry("risk", "hostA", 1000000000, 7, "");
    persist.addServiceEntry("calc", "hostA", 1000000000, 7, "");
    persist.removeServiceEntryByName("risk");
    // Removing an unknown name changes nothing; "calc" is still written below.
    persist.removeServiceEntryByName("missing");
    EXPECT_EQ(0, persist.doesEntryExist("risk"));
    ASSERT_EQ(0, persist.writeServiceFile());
    EXPECT_EQ("calc|1|hostA|1000000000|7|\r\n", persistText());
    EXPECT_EQ(std::vector<ACE_CString>{"calc"}, persist.getPackageNameList());

    // This form of the add takes a whole host table. An empty one still makes a line, with the
    // count 0, so the package remains known without hosts.
    HMHostTable empty;
    ASSERT_EQ(0, persist.addServiceEntry("none", empty));
    ASSERT_EQ(0, persist.writeServiceFile());
    EXPECT_EQ("calc|1|hostA|1000000000|7|\r\nnone|0\r\n", persistText());
}

TEST_F(PstIndexFileTest, MalformedLinesMakeNoInventedRecords) {
    // Traced for "short": the count says 5, "hostA" has all four fields, and "hostB" ends after
    // its time, so one record remains. In "last" the text stops at the next bar and the remaining
    // pieces are ignored.
    writeFile(dir.file(".persist"),
              "nohosts\r\n"
              "zero|0\r\n"
              "short|5|hostA|100|7|text|hostB|200\r\n"
              "last|1|hostA|100|9|text|with|bars\n");
    PstIndexFile persist(dir.path().c_str());
    HMPackageTable packages;
    // Damaged lines do not make the read as a whole fail; what is complete is still delivered.
    ASSERT_EQ(0, persist.getServiceEntryByName(packages));
    EXPECT_TRUE(packages["zero"].empty());
    ASSERT_EQ(1u, packages["short"].size()) << "the count promises more than the line holds";
    EXPECT_STREQ("text", packages["short"].at("hostA")->text.c_str());
    EXPECT_STREQ("text", packages["last"].at("hostA")->text.c_str());
}

TEST_F(PstIndexFileTest, RefusesNamesAndTextsThatWouldSplitALine) {
    PstIndexFile persist(dir.path().c_str());
    persist.addServiceEntry("risk", "hostA", 1000000000, 7, "");
    // The line feed would end the line in the middle of the error text, and its rest would be read
    // as another package. The caller therefore has to clean such texts before adding them.
    EXPECT_EQ(-1, persist.addServiceEntry("risk", "hostB", 1000000000, 9, "first line\nsecond line"));
    EXPECT_EQ(-1, persist.addServiceEntry("risk", "host|C", 1000000000, 9, ""));
    EXPECT_EQ(-1, persist.addServiceEntry("ri\rsk", "hostA", 1000000000, 9, ""));
    ASSERT_EQ(0, persist.writeServiceFile());
    // The refused adds leave the stored record untouched: the count is still 1 and "hostA" keeps
    // state 7.
    EXPECT_EQ("risk|1|hostA|1000000000|7|\r\n", persistText());
}

TEST_F(PstIndexFileTest, AnEmptyDirectoryTouchesNoFile) {
    PstIndexFile persist("");
    EXPECT_EQ(-1, persist.readServiceFile());
    persist.addServiceEntry("risk", "hostA", 1000000000, 7, "");
    EXPECT_EQ(-1, persist.writeServiceFile());
    HMPackageTable packages;
    // Uses a real folder without a .persist file, so the -1 comes from the absence of any lines
    // and not from the empty directory.
    PstIndexFile fresh(dir.path().c_str());
    EXPECT_EQ(-1, fresh.getServiceEntryByName(packages)) << "a file without lines";
}

}  // namespace
