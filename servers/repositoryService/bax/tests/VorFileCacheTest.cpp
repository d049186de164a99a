#include "servers/repositoryService/bax/storage/VorFileCache.h"

#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"

#include <ace/ACE.h>
#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using testing_util::writeFile;

constexpr size_t KB = 1024;

// The PJW hash as the cache's key is defined: over the path's bytes, 32 bits.
uint32_t pjw(const std::string& text) {
    uint32_t hash = 0;
    for (char c : text) {
        hash = (hash << 4) + static_cast<uint32_t>(c * 13);
        uint32_t high = hash & 0xf0000000u;
        if (high) hash = (hash ^ (high >> 24)) ^ high;
    }
    return hash;
}

class VorFileCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    VorFileCacheTest() : cache([this] { return clock.load(); }), log("repository.cachefile") {}

    std::string file(const std::string& name, size_t size, char fill) {
        std::string path = dir.file(name);
        writeFile(path, std::string(size, fill));
        return path;
    }

    // The file's contents as the cache hands them out; empty on failure.
    std::string read(const std::string& path) {
        ACE_Message_Block* block = nullptr;
        if (cache.readFile(path.c_str(), &block) != 0) return "";
        std::string content(block->rd_ptr(), block->length());
        block->release();
        return content;
    }

    // Reads the file and tells whether the cache served it.
    bool servedFromCache(const std::string& path) {
        size_t before = hits(path);
        read(path);
        return hits(path) > before;
    }

    size_t hits(const std::string& path) const {
        size_t count = 0;
        for (const std::string& line : log.messagesAt("DEBUG"))
            if (line == "VorFileCache::readFile: VorFileCache::readFile read file from cache: " + path) ++count;
        return count;
    }

    std::atomic<time_t> clock{1000};
    testing_util::TempDir dir;
    VorFileCache cache;
    testing_util::LogCollector log;
};

TEST_F(VorFileCacheTest, CapacityAndTimeOutTakeOnlyValuesInRange) {
    EXPECT_EQ(209715200u, cache.capacity());
    EXPECT_EQ(60, cache.timeout());
    cache.setCacheSize(2000);
    EXPECT_EQ(2097152000u, cache.capacity());
    for (int ignored : {0, -1, 2001}) cache.setCacheSize(ignored);
    EXPECT_EQ(2097152000u, cache.capacity());
    cache.setCacheTimeout(30);
    for (int ignored : {0, -5}) cache.setCacheTimeout(ignored);
    EXPECT_EQ(30, cache.timeout());

    std::vector<std::string> info = log.messagesAt("INFO");
    ASSERT_EQ(2u, info.size()) << "ignored values log nothing";
    EXPECT_EQ("VorFileCache::setCacheSize: " + std::string(vor::formatMessage(85019, "2000").c_str()), info[0]);
    EXPECT_EQ("VorFileCache::setCacheTimeout: " + std::string(vor::formatMessage(85020, "30").c_str()), info[1]);
    EXPECT_NE(std::string::npos, info[0].find("2000"));
    EXPECT_NE(std::string::npos, info[1].find("30"));
}

TEST_F(VorFileCacheTest, ReadsFromDiskThenFromMemoryWithTheirLogLines) {
    const std::string a = file("a", 10, 'a');
    EXPECT_EQ(std::string(10, 'a'), read(a));
    EXPECT_EQ(std::string(10, 'a'), read(a));
    const std::string key = std::to_string(pjw(a));
    std::vector<std::string> lines = log.messagesAt("DEBUG");
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("VorFileCache::readFile: Enter VorFileCache::readFile file='" + a + "' key='" + key +
                    "' capacity='209715200' cache size='0'"));
    EXPECT_TRUE(has("VorFileCache::readFile: VorFileCache::readFile read file from disk: " + a));
    EXPECT_TRUE(has("VorFileCache::readFile: VorFileCache::readFile read file from cache: " + a));
    EXPECT_TRUE(has("VorFileCache::readFile: Exit VorFileCache::readFile file='" + a + "' key='" + key +
                    "' capacity='209715200' cache size='10'"));
    EXPECT_TRUE(has("VorFileCache::moveObjectToEnd: VorFileCache::moveObjectToEnd move to last, key='" + key + "'"));

    // A hit hands out another reference to the same bytes.
    ACE_Message_Block* first = nullptr;
    ACE_Message_Block* second = nullptr;
    ASSERT_EQ(0, cache.readFile(a.c_str(), &first));
    ASSERT_EQ(0, cache.readFile(a.c_str(), &second));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->rd_ptr(), second->rd_ptr());
    first->release();
    second->release();
}

TEST_F(VorFileCacheTest, TheKeyIsTheThirtyTwoBitPjwHashOfThePath) {
    ACE_Message_Block* untouched = reinterpret_cast<ACE_Message_Block*>(0x1);
    EXPECT_EQ(-1, cache.readFile("/r/a", &untouched)) << "no such file";
    EXPECT_EQ(reinterpret_cast<ACE_Message_Block*>(0x1), untouched);
    EXPECT_TRUE(log.contains("DEBUG", "VorFileCache::readFile: Enter VorFileCache::readFile file='/r/a' key='" +
                                          std::to_string(pjw("/r/a")) + "' capacity='"));
    for (const char* path : {"/r/a", "/repository/.global/calc.type_x86/calc.zip", "/Finance/Risk/a-very-long-name"})
        EXPECT_EQ(ACE::hash_pjw(path), VorFileCache::keyOf(path)) << path;
    // A byte above 0x7f wraps within 32 bits.
    EXPECT_EQ(pjw("/r/\xe9t\xe9"), VorFileCache::keyOf("/r/\xe9t\xe9"));
}

TEST_F(VorFileCacheTest, EvictsTheLeastRecentlyUsedFirst) {
    cache.setCacheSize(1);  // 1,048,576 bytes: two of these files fit, three do not
    const std::string a = file("a", 400 * KB, 'a'), b = file("b", 400 * KB, 'b'), c = file("c", 400 * KB, 'c');
    read(a);
    read(b);
    read(c);
    EXPECT_TRUE(servedFromCache(b));
    EXPECT_TRUE(servedFromCache(c));
    EXPECT_FALSE(servedFromCache(a)) << "A was evicted";
}

TEST_F(VorFileCacheTest, AReadMakesAFileTheLastToBeEvicted) {
    cache.setCacheSize(1);
    const std::string a = file("a", 400 * KB, 'a'), b = file("b", 400 * KB, 'b'), c = file("c", 400 * KB, 'c');
    read(a);
    read(b);
    EXPECT_TRUE(servedFromCache(a));
    read(c);
    EXPECT_TRUE(servedFromCache(a));
    EXPECT_TRUE(servedFromCache(c));
    EXPECT_FALSE(servedFromCache(b)) << "A was read again before C, so B went";
}

TEST_F(VorFileCacheTest, AFileLargerThanTheCapacityIsCachedAlone) {
    cache.setCacheSize(1);
    const std::string a = file("a", 400 * KB, 'a'), b = file("b", 400 * KB, 'b'), big = file("big", 1536 * KB, 'g');
    read(a);
    read(b);
    EXPECT_EQ(std::string(1536 * KB, 'g'), read(big));
    EXPECT_TRUE(servedFromCache(big));
    EXPECT_TRUE(log.contains("DEBUG", "VorFileCache::readFile: Exit VorFileCache::readFile file='" + big + "' key='" +
                                          std::to_string(pjw(big)) + "' capacity='1048576' cache size='1572864'"));
    EXPECT_FALSE(servedFromCache(a));
    EXPECT_FALSE(servedFromCache(b));
}

TEST_F(VorFileCacheTest, WritingOrClosingAFileDropsItsCachedCopy) {
    const std::string a = file("a", 5, 'a');
    read(a);
    ACE_Message_Block* data = new SyncVorMessageBlock(size_t(3));
    data->copy("new", 3);
    ::umask(0);
    EXPECT_EQ(0, cache.createFile(a.c_str(), data, O_TRUNC));
    EXPECT_EQ(3u, data->length()) << "the caller keeps its block";
    data->release();
    struct stat info;
    ASSERT_EQ(0, ::stat(a.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_FALSE(servedFromCache(a));
    EXPECT_EQ("new", read(a));

    EXPECT_EQ(0, cache.closeFile(a.c_str()));
    writeFile(a, "changed behind the cache");
    EXPECT_EQ("changed behind the cache", read(a));
    EXPECT_EQ(0, cache.closeFile(dir.file("never-read").c_str()));
    EXPECT_TRUE(log.contains("DEBUG", "VorFileCache::closeFile: Enter VorFileCache::closeFile file='" + a));
}

TEST_F(VorFileCacheTest, TheSweepRemovesEntriesOfTheTimeOutsAge) {
    cache.setCacheTimeout(10);
    const std::string a = file("a", 1, 'a'), b = file("b", 1, 'b'), c = file("c", 1, 'c');
    read(a);  // last use 1000
    read(b);  // last use 1000, used again at 1008
    clock = 1001;
    read(c);  // last use 1001
    clock = 1008;
    read(b);
    clock = 1010;
    cache.cleanupCache();
    auto removal = [](const std::string& path) {
        return "VorFileCache::cleanupCache: VorFileCache::cleanupCache: Removing object from list. Key is " +
               std::to_string(pjw(path));
    };
    std::vector<std::string> lines = log.messagesAt("DEBUG");
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), removal(a)));
    EXPECT_EQ(0, std::count(lines.begin(), lines.end(), removal(b)));
    EXPECT_EQ(0, std::count(lines.begin(), lines.end(), removal(c)));
    EXPECT_TRUE(servedFromCache(c)) << "one second younger than the time-out";
    EXPECT_TRUE(servedFromCache(b)) << "a hit renews the last use";
    EXPECT_FALSE(servedFromCache(a));
}

TEST_F(VorFileCacheTest, PathsOfOneKeyKeepTheirOwnContents) {
    // Two names of three letters whose paths hash alike.
    std::string first, second;
    std::map<uint32_t, std::string> seen;
    for (char x = 'a'; x <= 'z' && second.empty(); ++x)
        for (char y = 'a'; y <= 'z' && second.empty(); ++y)
            for (char z = 'a'; z <= 'z' && second.empty(); ++z) {
                std::string name{x, y, z};
                auto known = seen.emplace(pjw(dir.file(name)), name);
                if (!known.second) {
                    first = known.first->second;
                    second = name;
                }
            }
    ASSERT_FALSE(second.empty());
    const std::string one = file(first, 3, '1'), two = file(second, 3, '2');
    ASSERT_EQ(VorFileCache::keyOf(one.c_str()), VorFileCache::keyOf(two.c_str()));
    EXPECT_EQ("111", read(one));
    EXPECT_EQ("222", read(two));
    EXPECT_TRUE(servedFromCache(one));
    EXPECT_TRUE(servedFromCache(two));
    EXPECT_EQ("111", read(one));
    EXPECT_EQ("222", read(two));
    cache.closeFile(one.c_str());
    EXPECT_TRUE(servedFromCache(two)) << "dropping one path leaves the other";
}

TEST_F(VorFileCacheTest, AFailedReadCachesNothing) {
    ACE_Message_Block* untouched = reinterpret_cast<ACE_Message_Block*>(0x1);
    EXPECT_EQ(-1, cache.readFile(dir.file("missing").c_str(), &untouched));
    EXPECT_EQ(reinterpret_cast<ACE_Message_Block*>(0x1), untouched);
    const std::string a = file("a", 4, 'a');
    read(a);
    EXPECT_TRUE(log.contains("DEBUG", "cache size='4'"));
    EXPECT_FALSE(log.contains("DEBUG", "VorFileCache::insertObject: Enter VorFileCache::insertObject key='" +
                                           std::to_string(pjw(dir.file("missing")))));
}

TEST_F(VorFileCacheTest, ReadersOnManyThreadsGetWholeContents) {
    cache.setCacheSize(1);
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(file("f" + std::to_string(i), 300 * KB, static_cast<char>('a' + i)));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const std::string& path = paths[static_cast<size_t>(round + t) % paths.size()];
                ACE_Message_Block* block = nullptr;
                if (cache.readFile(path.c_str(), &block) != 0) {
                    ++wrong;
                    continue;
                }
                const char expected = path.back() - '0' + 'a';
                if (block->length() != 300 * KB || block->rd_ptr()[0] != expected ||
                    block->rd_ptr()[300 * KB - 1] != expected)
                    ++wrong;
                block->release();
                if (round % 7 == 0) cache.cleanupCache();
            }
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
