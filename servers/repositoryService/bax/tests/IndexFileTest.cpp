/*
 * Exercises the package index by checking both the answers of an IndexFile object and the exact
 * bytes of the .index file it writes. A change goes through memory first: entries are added,
 * deleted or removed on the object, writeServiceFile puts them on disk, and a second object on the
 * same folder shows what survives. The tests pin down the line format, the order of entries, the
 * difference between a deleted and a removed entry, and the input that is refused. The last one
 * also covers the size limit for uploads, using the helpers in the bax namespace.
 */
#include "servers/repositoryService/bax/storage/IndexFile.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "base/VorException.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::writeFile;

// Copies with the explicit length, so a NUL byte inside a text would take part in the comparison
// instead of ending it.
std::vector<std::string> indexFileTestTexts(const std::vector<ACE_CString>& list) {
    std::vector<std::string> result;
    for (const ACE_CString& text : list) result.emplace_back(text.c_str(), text.length());
    return result;
}

class IndexFileTest : public ::testing::Test {
protected:
    // Gives what is on disk, which lags behind the object until writeServiceFile has run.
    std::string indexText() const { return readFile(dir.file(".index")); }
    // Adds an entry of the usual fields with the given links.
    static int add(IndexFile& index, const char* name, const std::vector<ACE_CString>& links = {}, bool deleted = false,
                   const char* owner = "user1") {
        // The link count is a separate argument and a separate field of the line; deriving it from
        // the vector keeps the two in step. The package file is calc.zip for every name, which is
        // why expected lines such as "risk|1|calc.zip|..." look mixed.
        return index.addServiceEntry(name, "1", "calc.zip", 1000000000, owner, deleted, 20480,
                                     static_cast<int32_t>(links.size()), &links);
    }

    // googletest builds a new fixture for each test, so every test starts in its own folder with
    // no index in it.
    testing_util::TempDir dir;
};

TEST_F(IndexFileTest, ANewAreaIsAnEmptyIndex) {
    IndexFile index(dir.path().c_str());
    // An unknown name has version "0" rather than an empty text or an error.
    EXPECT_STREQ("0", index.getVersionByName("calc").c_str());
    EXPECT_EQ(0, index.doesEntryExist("calc"));
    EXPECT_TRUE(index.getPackageNameList().empty());
    EXPECT_EQ(0, index.getNumEntries());

    ASSERT_EQ(0, add(index, "calc"));
    EXPECT_FALSE(testing_util::fileExists(dir.file(".index"))) << "changes stay in memory until written";
    ASSERT_EQ(0, index.writeServiceFile());
    EXPECT_EQ("calc|1|calc.zip|1000000000|user1|0|20480|0\r\n", indexText());
}

TEST_F(IndexFileTest, AnIndexReadOnlyInPartIsNeverWrittenBack) {
    // The read fails (a folder stands at the index's path); by the time of the
    // write the index is a file again, which the lines in memory do not hold.
    ASSERT_EQ(0, ::mkdir(dir.file(".index").c_str(), 0700));
    IndexFile index(dir.path().c_str());
    // The failed read must be remembered by the object: the later add still succeeds in memory,
    // and only the write is refused. Were it let through, the "kept" line would be replaced by
    // "calc" alone.
    EXPECT_EQ(-1, index.readServiceFile());
    ASSERT_EQ(0, ::rmdir(dir.file(".index").c_str()));
    writeFile(dir.file(".index"), "kept|1|kept.zip|1000000000|user1|0|20480|0\r\n");
    ASSERT_EQ(0, add(index, "calc"));
    EXPECT_EQ(-1, index.writeServiceFile());
    EXPECT_EQ("kept|1|kept.zip|1000000000|user1|0|20480|0\r\n", indexText());

    IndexFile reread(dir.path().c_str());
    // No explicit readServiceFile is needed before a lookup; the entries of the existing file are
    // found on a newly built object.
    EXPECT_EQ(1, reread.doesEntryExist("kept"));
    ASSERT_EQ(0, add(reread, "calc"));
    EXPECT_EQ(0, reread.writeServiceFile()) << "a whole read may be written back";
}

TEST_F(IndexFileTest, LinesAreWrittenFieldForField) {
    struct Case {
        const char* what;
        std::vector<ACE_CString> links;
        const char* owner;
        const char* line;
    } cases[] = {
        {"no links end after the count", {}, "user1", "calc|1|calc.zip|1000000000|user1|0|20480|0"},
        {"an empty owner", {}, "", "calc|1|calc.zip|1000000000||0|20480|0"},
        {"links in order", {"Risk", "Pricing"}, "user1", "calc|1|calc.zip|1000000000|user1|0|20480|2|Risk|Pricing"},
    };
    for (const Case& c : cases) {
        IndexFile index(dir.path().c_str());
        // All cases share one folder, so from the second case on the index already holds the
        // "calc" of the case before. In the first case there is nothing to remove, and the call
        // must do no harm.
        index.removeServiceEntryByName("calc");
        ASSERT_EQ(0, add(index, "calc", c.links, false, c.owner)) << c.what;
        ASSERT_EQ(0, index.writeServiceFile());
        EXPECT_EQ(std::string(c.line) + "\r\n", indexText()) << c.what;

        // Read back by a new object, as the next request does.
        IndexFile again(dir.path().c_str());
        // The starting values differ from the expected ones, so a field the lookup fails to set
        // shows up. With the empty owner, for example, "stale" must become "" and not stay because
        // the field has no characters.
        ACE_CString version, fileName, owner = "stale";
        int32_t timeAdded = 0, linkCount = -1;
        int64_t size = 0;
        bool deleted = true;
        std::vector<ACE_CString> links;
        ASSERT_EQ(0, again.getServiceEntryByName("calc", version, fileName, timeAdded, owner, deleted, size, linkCount,
                                                 links));
        EXPECT_STREQ("1", version.c_str());
        EXPECT_STREQ("calc.zip", fileName.c_str());
        EXPECT_EQ(1000000000, timeAdded);
        EXPECT_STREQ(c.owner, owner.c_str()) << c.what;
        EXPECT_FALSE(deleted);
        EXPECT_EQ(20480, size);
        EXPECT_EQ(static_cast<int32_t>(c.links.size()), linkCount);
        EXPECT_EQ(indexFileTestTexts(c.links), indexFileTestTexts(links)) << c.what;
        EXPECT_EQ(static_cast<int32_t>(c.links.size()), again.getLinkCountByName("calc"));
    }
}

TEST_F(IndexFileTest, ReplacingAnEntryMovesItToTheEnd) {
    IndexFile index(dir.path().c_str());
    add(index, "calc");
    add(index, "risk");
    const std::vector<ACE_CString> risk{"Risk"};
    // All the fields of "calc" change here, so nothing of the first entry may shine through. The
    // order goes from calc, risk to risk, calc: an add under a known name drops the old line and
    // appends the new one, never leaving two lines for one name.
    ASSERT_EQ(0, index.addServiceEntry("calc", "2", "calc2.zip", 1000000100, "user2", false, 10, 1, &risk));
    ASSERT_EQ(0, index.writeServiceFile());
    EXPECT_EQ(
        "risk|1|calc.zip|1000000000|user1|0|20480|0\r\n"
        "calc|2|calc2.zip|1000000100|user2|0|10|1|Risk\r\n",
        indexText());
    EXPECT_EQ((std::vector<std::string>{"risk", "calc"}), indexFileTestTexts(index.getPackageNameList()));
}

TEST_F(IndexFileTest, ADeletedEntryKeepsItsFieldsAndVersion) {
    IndexFile index(dir.path().c_str());
    const std::vector<ACE_CString> links{"Risk", "Pricing"};
    index.addServiceEntry("calc", "4", "calc.zip", 1000000000, "user1", false, 20480, 2, &links);
    add(index, "other");
    // Deleting only turns the sixth field from 0 to 1 and moves the line to the end, so "calc" now
    // follows "other". Version, owner, size and links stay, which lets the version be looked up
    // after the deletion.
    ASSERT_EQ(0, index.deleteServiceByName("calc"));
    EXPECT_EQ(-1, index.deleteServiceByName("missing"));
    ASSERT_EQ(0, index.writeServiceFile());
    EXPECT_EQ(
        "other|1|calc.zip|1000000000|user1|0|20480|0\r\n"
        "calc|4|calc.zip|1000000000|user1|1|20480|2|Risk|Pricing\r\n",
        indexText());

    IndexFile again(dir.path().c_str());
    // A deleted entry is hidden from the existence lookups but is still listed by
    // getPackageNameList. Code that walks the name list therefore has to check the flag if it
    // wants live packages.
    EXPECT_EQ(0, again.doesEntryExist("calc"));
    EXPECT_STREQ("", again.getEntryAnyCase("calc").c_str());
    EXPECT_EQ((std::vector<std::string>{"other", "calc"}), indexFileTestTexts(again.getPackageNameList()));
    EXPECT_STREQ("4", again.getVersionByName("calc").c_str());
    // The flag is taken from the text passed in, not from the stored entry: both lines name the
    // same package and differ only in the sixth field.
    EXPECT_TRUE(again.getFlagFromEntry("calc|4|calc.zip|1000000000|user1|1|20480|0"));
    EXPECT_FALSE(again.getFlagFromEntry("calc|4|calc.zip|1000000000|user1|0|20480|0"));

    // Removal makes the name disappear, so its numbering starts again.
    again.removeServiceEntryByName("calc");
    EXPECT_STREQ("0", again.getVersionByName("calc").c_str());
}

TEST_F(IndexFileTest, LookupsIgnoringCaseOrType) {
    // The two lookups loosen different things. getEntryAnyCase ignores case but wants the whole
    // name, so "calc.type_x86" does not answer to "CALC". doesEntryExistAnyOS accepts a type after
    // the name, yet "calculator" shows that a shared beginning is not enough.
    struct Case {
        const char* what;
        const char* stored;
        bool deleted;
        const char* anyCaseOfCALC;
        int anyOsOfCalc;
    } cases[] = {
        {"live calc", "calc", false, "calc", 1},
        {"removed calc", "calc", true, "", 0},
        {"live typed calc", "calc.type_x86", false, "", 1},
        {"removed typed calc", "calc.type_x86", true, "", 0},
        {"other name", "calculator", false, "", 0},
    };
    for (const Case& c : cases) {
        // With an empty directory the index lives in memory only, so no case can see the entries
        // of another.
        IndexFile index("");
        add(index, c.stored, {}, c.deleted);
        EXPECT_STREQ(c.anyCaseOfCALC, index.getEntryAnyCase("CALC").c_str()) << c.what;
        EXPECT_EQ(c.anyOsOfCalc, index.doesEntryExistAnyOS("calc")) << c.what;
    }
    // A removed entry is skipped and the search goes on.
    IndexFile index("");
    add(index, "Calc", {}, true);
    add(index, "CALC.type_x86", {}, true);
    add(index, "cAlC");
    add(index, "calc.type_x86");
    // "Calc" matches first but is deleted, and the typed names do not match, so the third entry
    // wins. The result has the stored spelling, not the one asked for.
    EXPECT_STREQ("cAlC", index.getEntryAnyCase("CALC").c_str());
    EXPECT_EQ(1, index.doesEntryExistAnyOS("calc"));
}

TEST_F(IndexFileTest, ReadsLineFeedFilesAndShortLines) {
    // The three lines differ in how complete they are: the first has every field and its one link,
    // the second stops after the file name, the third announces 3 links and holds one. All three
    // count as entries.
    writeFile(dir.file(".index"),
              "calc|1|calc.zip|1000000000|user1|0|20480|1|Risk\n"
              "short|3|short.zip\n"
              "nolinks|2|n.zip|5|u|0|7|3|A\n");
    IndexFile index(dir.path().c_str());
    EXPECT_EQ(3, index.getNumEntries());
    EXPECT_EQ(1, index.doesEntryExist("calc"));

    ACE_CString version, fileName, owner = "untouched";
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool deleted = false;
    std::vector<ACE_CString> links;
    // The same variables serve all the lookups below, and the order matters: this first one fills
    // them with the values of "calc", which the next lookup is then expected to leave in place.
    ASSERT_EQ(
        0, index.getServiceEntryByName("calc", version, fileName, timeAdded, owner, deleted, size, linkCount, links));
    EXPECT_EQ((std::vector<std::string>{"Risk"}), indexFileTestTexts(links));

    // Fields a short line does not hold are left as they were.
    ASSERT_EQ(
        0, index.getServiceEntryByName("short", version, fileName, timeAdded, owner, deleted, size, linkCount, links));
    EXPECT_STREQ("3", version.c_str());
    // "user1" comes from the lookup of "calc", since the "short" line has no owner. A caller that
    // reuses its variables must reset them to tell a missing field from a value of the previous
    // entry.
    EXPECT_STREQ("user1", owner.c_str());

    // A count larger than the links present gives the present ones.
    links.clear();
    ASSERT_EQ(0, index.getServiceEntryByName("nolinks", version, fileName, timeAdded, owner, deleted, size, linkCount,
                                             links));
    // linkCount repeats the number written in the line, here 3, while the vector has one element.
    // Loops over the links must be bounded by the size of the vector, not by this count.
    EXPECT_EQ(3, linkCount);
    EXPECT_EQ((std::vector<std::string>{"A"}), indexFileTestTexts(links));
    EXPECT_EQ(-1, index.getServiceEntryByName("missing", version, fileName, timeAdded, owner, deleted, size, linkCount,
                                              links));
}

TEST_F(IndexFileTest, RefusesFieldsThatWouldSplitALine) {
    IndexFile index(dir.path().c_str());
    add(index, "calc");
    // The length is given because a text built from the pointer alone would end at the NUL and
    // become "a", a perfectly acceptable name.
    const ACE_CString withNul("a\0b", 3);
    struct Case {
        const char* what;
        ACE_CString name, owner, link;
    } cases[] = {
        {"bar in the name", "x|y", "u", "A"},
        {"CR in the owner", "x", "u\r", "A"},
        {"LF in a link", "x", "u", "A\nB"},
        {"NUL in the name", withNul, "u", "A"},
    };
    for (const Case& c : cases) {
        std::vector<ACE_CString> links{c.link};
        // Just one field of each case is bad, so the -1 can be traced to it. A bar would shift the
        // later fields of the line, and a line feed would begin a new entry.
        EXPECT_EQ(-1, index.addServiceEntry(c.name, "1", "f", 1, c.owner, false, 1, 1, &links)) << c.what;
    }
    // A refused add leaves the index as it was, with only the entry made before the loop.
    EXPECT_EQ((std::vector<std::string>{"calc"}), indexFileTestTexts(index.getPackageNameList()));
}

TEST_F(IndexFileTest, AnEmptyDirectoryTouchesNoFile) {
    IndexFile index("");
    EXPECT_EQ(-1, index.readServiceFile());
    add(index, "calc");
    EXPECT_EQ(-1, index.writeServiceFile());
    // The path is relative to the working directory: an empty directory must not be taken for the
    // current one.
    EXPECT_FALSE(testing_util::fileExists(".index"));
}

// Files beyond 2 GiB keep their size in the index (it was cut to
// 2147483647); the lists carry 32 bits, so they show at most the limit, and an
// upload that outgrows the limit is refused and deleted.
TEST_F(IndexFileTest, SizesBeyondTwoGibibytesAreKeptInSixtyFourBitsAndTheWireLimitIsEnforced) {
    // Above both 32-bit limits, 2147483647 signed and 4294967295 unsigned, so any narrowing on the
    // way to the file or back would change it.
    const int64_t large = 5000000000LL;
    IndexFile index(dir.path().c_str());
    const std::vector<ACE_CString> none;
    ASSERT_EQ(0, index.addServiceEntry("big", "1", "big.zip", 1000000000, "user1", false, large, 0, &none));
    ASSERT_EQ(0, index.writeServiceFile());
    EXPECT_EQ("big|1|big.zip|1000000000|user1|0|5000000000|0\r\n", indexText());
    IndexFile reread(dir.path().c_str());
    ASSERT_EQ(0, reread.readServiceFile());
    ACE_CString version, fileName, owner;
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool deleted = true;
    std::vector<ACE_CString> links;
    ASSERT_EQ(0, reread.getServiceEntryByName("big", version, fileName, timeAdded, owner, deleted, size, linkCount,
                                              links));
    EXPECT_EQ(large, size);

    struct Case {
        int64_t size;
        uint32_t onTheWire;
    };
    // The conversion clamps at both ends: 3000000000 passes unchanged because the target is
    // unsigned, 5000000000 becomes 4294967295, and -1 becomes 0 instead of wrapping round to the
    // largest value.
    for (const Case& c : {Case{0, 0}, Case{3000000000LL, 3000000000u}, Case{bax::WIRE_SIZE_LIMIT, 4294967295u},
                          Case{large, 4294967295u}, Case{-1, 0}})
        EXPECT_EQ(c.onTheWire, bax::wireSize(c.size)) << c.size;

    // Sparse files: the size without the disk space.
    const std::string upload = dir.file(".big.zip.tmp");
    // O_TRUNC empties whatever the previous call left, then ftruncate extends the file without
    // writing data. The lambda returns nothing because ASSERT_GE may only be used in a void
    // function; a failure leaves the lambda, not the test.
    auto sized = [&](int64_t bytes) {
        const int fd = ::open(upload.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(0, ::ftruncate(fd, static_cast<off_t>(bytes)));
        ::close(fd);
    };
    sized(bax::WIRE_SIZE_LIMIT);
    // Turns the outcome of the check into a number: 0 if it returns normally, otherwise the code
    // of the error it raised.
    auto checked = [&] {
        return VOR_GUARDED([&] {
            bax::checkUploadSize(upload.c_str(), "big.zip");
            return 0;
        });
    };
    // The limit itself is still allowed and the file stays; one byte more is refused.
    EXPECT_EQ(0, checked());
    EXPECT_TRUE(testing_util::fileExists(upload));
    sized(bax::WIRE_SIZE_LIMIT + 1);
    EXPECT_EQ(bax::PACKAGE_TOO_LARGE, checked());
    // The refusal leaves an error object behind. takeLastError hands it over to the caller, who
    // has to delete it.
    delete vor::takeLastError();
    // The check itself removes the refused upload, so its caller has no file left to clean up.
    EXPECT_FALSE(testing_util::fileExists(upload));
}

}  // namespace
