// The persistent record map and the director's record: the file image byte
// for byte, both byte orders, loading, the commit's rollback, and the
// record factory.
#include "testing/ByteText.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/orks/LumApplicationPersistInfo.h"
#include "testing/TempDir.h"
#include "servers/lum/orks/VorPersistableMap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using lum_test::expectImage;
using testing_util::readFile;
using testing_util::writeFile;

const char* const TYPE = "LumApplicationPersistInfo";
const char* const FILE_NAME = "LumPersistFile.kelobk";

LumApplicationPersistInfo* record(const std::string& url, const std::string& orkId, uint32_t version) {
    LumApplicationPersistInfo* info = new LumApplicationPersistInfo();
    info->setOrkUrl(url.c_str());
    info->setOrkId(orkId.c_str());
    info->setOrkVersion(version);
    return info;
}

// "key=url,id,version" of every record in key order, as getIterator walks them.
std::vector<std::string> contents(VorPersistableMap& map) {
    VorPersistableMap::Iterator it, end;
    EXPECT_EQ(0, map.getIterator(false, "BeginIterator", it));
    EXPECT_EQ(0, map.getIterator(false, "EndIterator", end));
    std::vector<std::string> out;
    for (; it != end; ++it) {
        const auto* info = dynamic_cast<const LumApplicationPersistInfo*>(it->second.get());
        out.push_back(it->first + "=" + info->getOrkUrl().c_str() + "," + info->getOrkId().c_str() + "," +
                      std::to_string(info->getOrkVersion()));
    }
    return out;
}

mode_t modeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class PersistableMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    int32_t open(VorPersistableMap& map, const char* type = TYPE) {
        return map.init(true, type, FILE_NAME, directory.c_str(), 0600, 0755);
    }

    testing_util::TempDir folder;
    std::string directory = folder.file("work/.lum");
    std::string file = directory + "/" + FILE_NAME;
};

// One record: the byte-order octet, then key, application name (empty),
// URL, ork id and version, each aligned from the start of the file.
TEST_F(PersistableMapTest, TheFileIsOneLittleEndianCdrStreamInKeyOrder) {
    umask(0);  // the modes below are the map's own
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    EXPECT_EQ(0755u, modeOf(folder.file("work")));
    EXPECT_EQ(0755u, modeOf(directory));
    ASSERT_EQ(0, map.add("c", record("url", "id", 3)));
    ASSERT_EQ(0, map.commit());
    umask(022);
    EXPECT_EQ(0600u, modeOf(file));
    const std::string pattern =
        "01 ?? ?? ?? 02000000 6300 ???? 01000000 00 ?????? 04000000 75726C00 03000000 696400 ?? 03000000";
    expectImage(pattern, readFile(file));
    // The pattern the director's tests build for a record is this one.
    std::string compact;
    for (char c : pattern)
        if (c != ' ') compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(compact, lum_test::recordFilePattern("c", "url", "id", 3));
    EXPECT_FALSE(testing_util::fileExists(file + ".tmp"));

    // Byte-wise key order, a prefix first; loaded again in that order.
    ASSERT_EQ(0, map.add("b", record("u2", "i2", 1)));
    ASSERT_EQ(0, map.add("ab", record("u3", "i3", 2)));
    ASSERT_EQ(0, map.add("a", record("u4", "i4", 4)));
    ASSERT_EQ(0, map.commit());
    const std::vector<std::string> expected = {"a=u4,i4,4", "ab=u3,i3,2", "b=u2,i2,1", "c=url,id,3"};
    EXPECT_EQ(expected, contents(map));
    VorPersistableMap again;
    ASSERT_EQ(0, open(again));
    EXPECT_EQ(expected, contents(again));
}

TEST_F(PersistableMapTest, AMissingFileIsCreatedEmptyAndAnEmptyMapIsTheOctetOne) {
    testing_util::LogCollector log("servers.common.persist.VorPersistableMap");
    VorPersistableMap map;
    EXPECT_EQ(0, open(map));
    EXPECT_TRUE(testing_util::fileExists(file));
    EXPECT_EQ("", readFile(file));
    EXPECT_TRUE(log.contains("DEBUG", "VorPersistableMap::init exit - no recovery"));
    ASSERT_EQ(0, map.commit());
    EXPECT_EQ(std::string(1, '\x01'), readFile(file));
    VorPersistableMap again;
    EXPECT_EQ(0, open(again));
    EXPECT_TRUE(contents(again).empty());
}

// A CDR stream as a big-endian host writes it, padding octets 0xAA.
class BigEndianImage {
public:
    BigEndianImage() { bytes_ += '\0'; }
    BigEndianImage& number(uint32_t value) {
        while (bytes_.size() % 4) bytes_ += '\xAA';
        for (int shift = 24; shift >= 0; shift -= 8) bytes_ += static_cast<char>((value >> shift) & 0xff);
        return *this;
    }
    BigEndianImage& text(const std::string& value) {
        number(static_cast<uint32_t>(value.size() + 1));
        bytes_ += value;
        bytes_ += '\0';
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A writer on a big-endian host: flag 0, every number big-endian.
TEST_F(PersistableMapTest, AFileWhoseFirstOctetIsZeroIsReadBigEndian) {
    BigEndianImage image;
    for (const char* key : {"c1", "c2"})
        image.text(key).text("").text("host:4711").text(std::string("ork-") + key).number(0x01020304);
    mkdir(folder.file("work").c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    writeFile(file, image.bytes());
    ASSERT_EQ('\x00', readFile(file)[0]);
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    EXPECT_EQ((std::vector<std::string>{"c1=host:4711,ork-c1,16909060", "c2=host:4711,ork-c2,16909060"}),
              contents(map));
}

TEST_F(PersistableMapTest, ALaterRecordUnderTheSameKeyWins) {
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    out.write_boolean(true);
    for (const char* url : {"first:1", "second:2"}) {
        out.write_string("c");
        out.write_string("");
        out.write_string(url);
        out.write_string("id");
        out.write_ulong(3);
    }
    mkdir(folder.file("work").c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    writeFile(file, testing_util::bytesOf(out.begin()));
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    EXPECT_EQ((std::vector<std::string>{"c=second:2,id,3"}), contents(map));
}

// Cut inside the second key: the whole file fails, nothing of it is kept.
TEST_F(PersistableMapTest, AFileCutInsideAKeyLoadsNothing) {
    VorPersistableMap writer;
    ASSERT_EQ(0, open(writer));
    writer.add("consumer-a", record("u", "i", 1));
    writer.add("consumer-b", record("u", "i", 1));
    ASSERT_EQ(0, writer.commit());
    const std::string whole = readFile(file);
    const size_t second = whole.find("consumer-b");
    ASSERT_NE(std::string::npos, second);
    writeFile(file, whole.substr(0, second + 4));

    testing_util::LogCollector log("servers.common.persist.VorPersistableMap");
    VorPersistableMap map;
    EXPECT_EQ(code(0x8d00f61f), open(map));
    EXPECT_EQ(code(0x8d00f61f), lastError().code);
    EXPECT_TRUE(log.contains("WARN", "Code[S63007]"));
    EXPECT_TRUE(contents(map).empty());
    // Nothing of the bad file comes back through a failed commit either.
    mkdir((file + ".tmp").c_str(), 0700);
    EXPECT_GT(0, map.commit());
    delete vor::takeLastError();
    EXPECT_TRUE(contents(map).empty());
}

// The last record cut right after its URL: the load fails as for a cut key,
// nothing is kept, rather than a record with empty fields.
TEST_F(PersistableMapTest, AFileCutInsideARecordLoadsNothing) {
    VorPersistableMap writer;
    ASSERT_EQ(0, open(writer));
    writer.add("consumer-a", record("url-a", "id-a", 1));
    writer.add("consumer-b", record("url-b", "id-b", 2));
    ASSERT_EQ(0, writer.commit());
    const std::string whole = readFile(file);
    const size_t url = whole.find("url-b");
    ASSERT_NE(std::string::npos, url);
    writeFile(file, whole.substr(0, url + 6));

    VorPersistableMap map;
    EXPECT_EQ(code(0x8d00f61f), open(map));
    EXPECT_EQ(code(0x8d00f61f), lastError().code);
    EXPECT_TRUE(contents(map).empty());
}

TEST_F(PersistableMapTest, ALeftoverTemporaryFileIsDeletedAndTheFileLoaded) {
    VorPersistableMap writer;
    ASSERT_EQ(0, open(writer));
    writer.add("c", record("u", "i", 1));
    ASSERT_EQ(0, writer.commit());
    writeFile(file + ".tmp", "half a commit");
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    EXPECT_FALSE(testing_util::fileExists(file + ".tmp"));
    EXPECT_EQ((std::vector<std::string>{"c=u,i,1"}), contents(map));
}

// A commit that cannot write (its temporary path is taken by a folder)
// leaves the file as it was and puts the map back to its last commit.
TEST_F(PersistableMapTest, AFailedCommitPutsTheMapBackToItsLastCommit) {
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    map.add("kept", record("u1", "i1", 1));
    ASSERT_EQ(0, map.commit());
    const std::string committed = readFile(file);
    mkdir((file + ".tmp").c_str(), 0700);

    testing_util::LogCollector log("servers.common.persist.VorPersistableMap");
    ASSERT_EQ(0, map.add("added", record("u2", "i2", 2)));
    ASSERT_EQ(0, map.add("kept", record("changed", "i1", 1)));
    EXPECT_EQ(code(0x8d00f620), map.commit());
    const RaisedError error = lastError();
    EXPECT_EQ(code(0x8d00f620), error.code);
    ASSERT_EQ(2u, error.arguments.size());
    EXPECT_EQ(file + ".tmp", error.arguments[0]);
    EXPECT_TRUE(log.contains("WARN", "Code[S63008]"));
    VorPersistableMap::Iterator it, end;
    ASSERT_EQ(0, map.getIterator(true, "added", it));
    ASSERT_EQ(0, map.getIterator(false, "EndIterator", end));
    EXPECT_TRUE(it == end);
    EXPECT_EQ((std::vector<std::string>{"kept=u1,i1,1"}), contents(map));
    EXPECT_EQ(committed, readFile(file));

    // Removed and failed: back again. Once the path is free, commits work.
    ASSERT_EQ(0, map.remove("kept"));
    EXPECT_GT(0, map.commit());
    delete vor::takeLastError();
    EXPECT_EQ((std::vector<std::string>{"kept=u1,i1,1"}), contents(map));
    rmdir((file + ".tmp").c_str());
    ASSERT_EQ(0, map.remove("kept"));
    ASSERT_EQ(0, map.commit());
    EXPECT_TRUE(contents(map).empty());
}

TEST_F(PersistableMapTest, RemovingAnAbsentKeyChangesNothing) {
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    map.add("c", record("u", "i", 1));
    testing_util::LogCollector log("servers.common.persist.VorPersistableMap");
    EXPECT_EQ(0, map.remove("nosuch"));
    EXPECT_TRUE(log.contains("DEBUG", "VorPersistableMap::remove exit - no item with key <nosuch> to remove"));
    EXPECT_EQ((std::vector<std::string>{"c=u,i,1"}), contents(map));
}

TEST_F(PersistableMapTest, AnIteratorIsByKeyOrOneOfTwoNamedPositions) {
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    map.add("c", record("u", "i", 1));
    VorPersistableMap::Iterator it;
    ASSERT_EQ(0, map.getIterator(true, "c", it));
    EXPECT_EQ("c", it->first);
    EXPECT_EQ(code(0x8d00f61e), map.getIterator(false, "Middle", it));
    const RaisedError error = lastError();
    EXPECT_EQ(code(0x8d00f61e), error.code);
    EXPECT_EQ((std::vector<std::string>{"Middle"}), error.arguments);
}

TEST_F(PersistableMapTest, ADeepCopyIsTheCallersToRelease) {
    VorPersistableMap map;
    ASSERT_EQ(0, open(map));
    map.add("c", record("u", "i", 1));
    VorPersistableMap::Copy copy;
    copy["stale"] = nullptr;
    ASSERT_EQ(0, map.getDeepCopy(copy));
    ASSERT_EQ(1u, copy.size());
    static_cast<LumApplicationPersistInfo*>(copy["c"])->setOrkUrl("changed");
    EXPECT_EQ((std::vector<std::string>{"c=u,i,1"}), contents(map));
    EXPECT_EQ(0, map.releaseDeepCopy(copy));
    EXPECT_EQ(nullptr, copy["c"]);
}

TEST_F(PersistableMapTest, TheTextFormWritesTheVersionUnsigned) {
    LumApplicationPersistInfo info;
    EXPECT_STREQ("app<>, orkUrl<>, orkId<>, orkVer<0>", info.toString().c_str());
    info.setAppName("a");
    info.setOrkUrl("h:1");
    info.setOrkId("id");
    info.setOrkVersion(0x80000000u);
    EXPECT_STREQ("app<a>, orkUrl<h:1>, orkId<id>, orkVer<2147483648>", info.toString().c_str());
    std::unique_ptr<IPersistable> copy(info.clone());
    EXPECT_STREQ(info.toString().c_str(), copy->toString().c_str());
    // Stored only in a map: the forms of a record on its own do nothing.
    EXPECT_EQ(nullptr, info.serialize());
    EXPECT_FALSE(info.deserialize(static_cast<const ACE_Message_Block*>(nullptr)));
}

TEST_F(PersistableMapTest, TheFactoryKnowsOneRecordType) {
    std::unique_ptr<IPersistable> made(IPersistable::create(TYPE));
    ASSERT_NE(nullptr, dynamic_cast<LumApplicationPersistInfo*>(made.get()));
    testing_util::LogCollector log("lum.persistence.IPersistable");
    EXPECT_EQ(nullptr, IPersistable::create("Other"));
    const RaisedError error = lastError();
    EXPECT_EQ(code(0x8d00f622), error.code);
    EXPECT_EQ((std::vector<std::string>{"Other"}), error.arguments);
    EXPECT_TRUE(log.contains("WARN", "Code[S63010]"));

    // A map of a type the factory does not know cannot load a record.
    VorPersistableMap writer;
    ASSERT_EQ(0, open(writer));
    writer.add("c", record("u", "i", 1));
    ASSERT_EQ(0, writer.commit());
    VorPersistableMap other;
    EXPECT_EQ(code(0x8d00f622), open(other, "Other"));
    delete vor::takeLastError();
}

}  // namespace
