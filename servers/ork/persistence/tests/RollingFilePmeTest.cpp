#include "servers/ork/persistence/RollingFilePme.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using store_test::Chain;
using store_test::chainOf;
using store_test::patterned;
using testing_util::bytesOf;
using testing_util::fileExists;

// The default task stores: sub-files of 520223 blocks of 4128 bytes.
const uint64_t SUBFILE = 2147480544;
const uint32_t BLOCK = 4128;

class RollingFilePmeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    RollingFilePmeTest() : configuration(store_test::configured("PagingTasksInput", folder.path())) {}

    std::string base() const { return folder.file("element"); }
    std::string subfile(int n) const { return base() + "." + std::to_string(n); }
    int64_t sizeOf(int n) const {
        struct stat status;
        return ::stat(subfile(n).c_str(), &status) == 0 ? status.st_size : -1;
    }
    static int32_t write(IPhysicalMediaElement& element, uint64_t offset, const std::string& bytes) {
        Chain chain = chainOf({bytes});
        return element.write(offset, static_cast<uint32_t>(bytes.size()), chain.get());
    }
    static std::string readBack(IPhysicalMediaElement& element, uint64_t offset, uint32_t length, int32_t* result) {
        ACE_Message_Block* block = nullptr;
        *result = element.read(offset, length, &block, "normal");
        Chain owned(block);
        return bytesOf(block);
    }

    testing_util::TempDir folder;
    ConfigurationManager configuration;
};

TEST_F(RollingFilePmeTest, OpensSubfileZeroAndCreatesTheNextWhenReached) {
    RollingFilePme element(base().c_str(), configuration);
    EXPECT_TRUE(fileExists(subfile(0)));
    EXPECT_FALSE(fileExists(subfile(1)));

    const std::string block = patterned(BLOCK, 1);
    ASSERT_EQ(0, write(element, SUBFILE, block));
    EXPECT_EQ(block, testing_util::readFile(subfile(1))) << "at the start of sub-file 1";
    EXPECT_EQ(0, sizeOf(0));

    // The last bytes of a sub-file fit; one byte further crosses.
    ASSERT_EQ(0, write(element, SUBFILE - BLOCK, block));
    EXPECT_EQ(static_cast<int64_t>(SUBFILE), sizeOf(0));
    int32_t result = 0;
    EXPECT_EQ(block, readBack(element, SUBFILE - BLOCK, BLOCK, &result));
    EXPECT_EQ(block, readBack(element, SUBFILE, BLOCK, &result));

    // Reaching sub-file 2 by reading creates it, empty.
    EXPECT_EQ("", readBack(element, 2 * SUBFILE + 10, 4, &result));
    EXPECT_EQ(code(0x890088c5), result);
    lastError();
    EXPECT_EQ(0, sizeOf(2));
}

TEST_F(RollingFilePmeTest, RefusesRangesAcrossSubfiles) {
    RollingFilePme element(base().c_str(), configuration);
    Chain block = chainOf({patterned(BLOCK, 2)});
    Chain three = chainOf({"abc"});
    ACE_Message_Block* filled = new ACE_Message_Block(1);
    Chain ownedFilled(filled);
    struct Case {
        const char* what;
        std::function<int32_t()> action;
        int32_t code;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"write one byte across", [&] { return element.write(SUBFILE - BLOCK + 1, BLOCK, block.get()); },
         code(0x890088c9), {base(), "4128", "2147476417", "2147480544"}},
        {"read one byte across",
         [&] {
             ACE_Message_Block* out = nullptr;
             int32_t result = element.read(SUBFILE - 1, 2, &out, "normal");
             Chain owned(out);
             return result;
         },
         code(0x890088ca), {base(), "2", "2147480543", "2147480544"}},
        {"a write of length 0 counts as crossing", [&] { return element.write(0, 0, three.get()); },
         code(0x890088c9), {base(), "0", "0", "2147480544"}},
        {"a chain shorter than the length", [&] { return element.write(0, 4, three.get()); }, code(0x890088c8),
         {"4", "3"}},
        {"read into a filled block",
         [&] {
             ACE_Message_Block* out = filled;
             return element.read(0, 1, &out, "normal");
         },
         code(0x890088ce), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.action()) << c.what;
        RaisedError error = lastError();
        EXPECT_EQ(c.code, error.code) << c.what;
        EXPECT_EQ(c.arguments, error.arguments) << c.what;
    }
    EXPECT_EQ(0, sizeOf(0)) << "nothing written";
    EXPECT_FALSE(fileExists(subfile(1))) << "nothing opened";
}

TEST_F(RollingFilePmeTest, PicksUpTheConsecutiveSubfilesOfAnEarlierRun) {
    testing_util::writeFile(subfile(0), "zero");
    testing_util::writeFile(subfile(2), "two");
    {
        RollingFilePme element(base().c_str(), configuration);
        EXPECT_FALSE(fileExists(subfile(1))) << "only .0 is open";
        ASSERT_EQ(0, write(element, 2 * SUBFILE + 3, "+"));
        EXPECT_EQ(0, sizeOf(1)) << ".1 created empty";
        EXPECT_EQ("two+", testing_util::readFile(subfile(2))) << ".2 kept its content";
    }
    // Now all three follow each other and open together.
    RollingFilePme element(base().c_str(), configuration);
    int32_t result = 0;
    EXPECT_EQ("two+", readBack(element, 2 * SUBFILE, 4, &result));
    EXPECT_EQ("zero", readBack(element, 0, 4, &result));
    EXPECT_EQ(0, element.reset());
    element.cleanup(true);
    for (int n = 0; n < 3; ++n) EXPECT_FALSE(fileExists(subfile(n))) << n;
}

}  // namespace
