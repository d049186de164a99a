#include "profile/SessionMetadataConfig.h"

#include "testing/ErrorExpectations.h"
#include "profile/JournalRetryBackoff.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "profile/tests/RecordingJournal.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

using recording::RecordingLookup;
using recording::RecordingQueues;
using recording::RecordingStore;

const char* SESSION_METADATA_CONFIG_TEST_LOGGER = "servers.common.utils.SessionMetadataConfig";
const int32_t ENTRY_TOO_LONG = code(0x890088e0);
const int32_t ENTRY_INCOMPLETE = code(0x890088e1);
const int32_t DISK_FULL = code(0x890088c2);

// Hexadecimal bytes with the positions in masked shown as "??".
std::string hex(const std::string& bytes, std::vector<size_t> masked = {}) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(bytes[i]));
        bool hidden = std::find(masked.begin(), masked.end(), i) != masked.end();
        text += hidden ? "??" : byte;
    }
    return text;
}

// A message block holding exactly the given bytes.
struct EntryBlock : ACE_Message_Block {
    explicit EntryBlock(const std::string& bytes) : ACE_Message_Block(bytes.size() + 1) {
        copy(bytes.data(), bytes.size());
    }
};

template <class Body>
std::chrono::milliseconds timed(Body body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class SessionMetadataConfigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    Ref<SessionMetadataConfig> record(const char* tag, uint32_t priority = 0) {
        Ref<SessionMetadataConfig> config(new SessionMetadataConfig(tag));
        if (priority) config->setPriority(priority);
        return config;
    }

    RecordingLookup lookup;
    RecordingQueues queues;
    RecordingStore& store() { return *lookup.store; }
};

TEST_F(SessionMetadataConfigTest, TheEntryOfATagAndItsOverrideIsLittleEndianCdrInARecoverableBlock) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    ASSERT_EQ(1u, store().writes.size());
    const RecordingStore::Write& written = store().writes[0];
    EXPECT_EQ("04000000" "05000000" "676f6c6400" "??????" "07000000", hex(written.bytes, {13, 14, 15}));
    EXPECT_EQ(20u, written.length);
    EXPECT_EQ(0xC0000000u, written.attributeWord);
    EXPECT_EQ(ISwapImageManager::NO_ENTRY, written.cookieIn);
    EXPECT_EQ(std::vector<std::string>{"JournalingSessionTagConfig"}, lookup.asked);
    EXPECT_TRUE(queues.writes.empty());

    Ref<SessionMetadataConfig> restored(new SessionMetadataConfig(100, 0));
    EntryBlock entry(written.bytes);
    EXPECT_EQ(0, restored->deserialize(&entry));
    EXPECT_EQ(ACE_CString("gold"), restored->getMetadata());
    uint32_t priority = 0;
    EXPECT_TRUE(restored->getPriority(priority));
    EXPECT_EQ(7u, priority);
}

TEST_F(SessionMetadataConfigTest, AnEmptyTagStillTakesItsNul) {
    Ref<SessionMetadataConfig> untagged = record("", 3);
    ASSERT_EQ(0, untagged->onJournal(&lookup, &queues));
    EXPECT_EQ("04000000" "01000000" "00" "??????" "03000000", hex(store().writes[0].bytes, {9, 10, 11}));
}

TEST_F(SessionMetadataConfigTest, ASecondJournalRewritesTheSameEntry) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    gold->setPriority(9);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    ASSERT_EQ(2u, store().writes.size());
    EXPECT_EQ(100u, store().writes[1].cookieIn);
    EXPECT_EQ(100u, store().writes[1].cookieOut);
    EXPECT_EQ("09000000", hex(store().writes[1].bytes.substr(16)));
}

TEST_F(SessionMetadataConfigTest, RemovingARecordThatWasNeverJournaledAsksNoStore) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    EXPECT_EQ(0, gold->onRemoveJournal(&lookup, &queues));
    EXPECT_TRUE(lookup.asked.empty());
    EXPECT_TRUE(store().removed.empty());
}

TEST_F(SessionMetadataConfigTest, AWriteAfterARemovalMakesANewEntryInsteadOfUsingTheFreedBlock) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    ASSERT_EQ(0, gold->onRemoveJournal(&lookup, &queues));
    EXPECT_EQ(std::vector<uint64_t>{100}, store().removed);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    EXPECT_EQ(ISwapImageManager::NO_ENTRY, store().writes[1].cookieIn);
    EXPECT_EQ(101u, store().writes[1].cookieOut);
    EXPECT_EQ(0, gold->onRemoveJournal(&lookup, &queues));
    EXPECT_EQ((std::vector<uint64_t>{100, 101}), store().removed);
}

TEST_F(SessionMetadataConfigTest, ATagWhoseEntryDoesNotFitOneBlockIsRefusedNotCut) {
    const std::string fits(243, 't');  // 8 + 244 + 4 = 256 bytes
    ASSERT_EQ(0, record(fits.c_str(), 1)->onJournal(&lookup, &queues));
    EXPECT_EQ(256u, store().writes[0].length);

    const std::string tooLong(244, 't');  // 8 + 245 + 3 + 4 = 260 bytes
    Ref<SessionMetadataConfig> config = record(tooLong.c_str(), 1);
    testing_util::LogCollector log(SESSION_METADATA_CONFIG_TEST_LOGGER);
    EXPECT_EQ(ENTRY_TOO_LONG, config->onJournal(&lookup, &queues));
    RaisedError error = lastError();
    EXPECT_EQ(ENTRY_TOO_LONG, error.code);
    EXPECT_EQ((std::vector<std::string>{tooLong, "260", "256", "JournalingSessionTagConfig"}), error.arguments);
    EXPECT_EQ(1u, store().writes.size());
    EXPECT_TRUE(queues.writes.empty()) << "a retry could never succeed";
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_NE(std::string::npos, log.messagesAt("WARN")[0].find("260 bytes"));
}

TEST_F(SessionMetadataConfigTest, AnEntryCutShortIsRefusedAtRestore) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    const std::string whole = store().writes[0].bytes;
    for (size_t length = 0; length < whole.size(); ++length) {
        Ref<SessionMetadataConfig> restored(new SessionMetadataConfig(5, 1));
        EntryBlock entry(whole.substr(0, length));
        EXPECT_EQ(ENTRY_INCOMPLETE, restored->deserialize(&entry)) << length << " bytes";
        RaisedError error = lastError();
        EXPECT_EQ(ENTRY_INCOMPLETE, error.code);
        EXPECT_EQ(std::vector<std::string>{"4294967301"}, error.arguments);
        EXPECT_EQ(ACE_CString(""), restored->getMetadata());
        EXPECT_FALSE(restored->hasPriority());
    }
    Ref<SessionMetadataConfig> restored(new SessionMetadataConfig(5, 1));
    EXPECT_EQ(ENTRY_INCOMPLETE, restored->deserialize(nullptr));
}

TEST_F(SessionMetadataConfigTest, AFailedWriteIsReportedAndQueuedAgainAtTheBack) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    store().writeResult = DISK_FULL;
    testing_util::LogCollector log(SESSION_METADATA_CONFIG_TEST_LOGGER);
    testing_util::LogCollector events("kelo.common.EventAgent");
    EXPECT_EQ(DISK_FULL, gold->onJournal(&lookup, &queues));
    RaisedError error = lastError();
    EXPECT_EQ(DISK_FULL, error.code);
    EXPECT_EQ(std::vector<std::string>{"disk full"}, error.arguments);
    ASSERT_EQ(1u, queues.writes.size());
    EXPECT_TRUE(queues.writes[0].atBack);
    EXPECT_EQ(gold.get(), dynamic_cast<SessionMetadataConfig*>(queues.writes[0].object.get()));
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_NE(std::string::npos, log.messagesAt("WARN")[0].find("gold"));
    bool eventSeen = false;
    for (const auto& line : events.lines()) eventSeen |= line.message.find("Code[S75038]") == 0;
    EXPECT_TRUE(eventSeen);
    uint32_t priority = 0;
    EXPECT_TRUE(gold->getPriority(priority));
    EXPECT_EQ(7u, priority);
}

TEST_F(SessionMetadataConfigTest, ALastingWriteFailureBacksOffInsteadOfSpinning) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    store().writeResult = DISK_FULL;
    std::vector<std::chrono::milliseconds> took;
    for (int attempt = 0; attempt < 3; ++attempt)
        took.push_back(timed([&] { EXPECT_EQ(DISK_FULL, gold->onJournal(&lookup, &queues)); }));
    EXPECT_GE(took[0], JournalRetryBackoff::FIRST_DELAY);
    EXPECT_GE(took[2], 4 * JournalRetryBackoff::FIRST_DELAY);
    EXPECT_EQ(3u, queues.writes.size());
}

TEST_F(SessionMetadataConfigTest, AFailedRequeueIsLoggedAndTheWriteErrorStays) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    store().writeResult = DISK_FULL;
    queues.result = code(0x89007d38);
    testing_util::LogCollector log(SESSION_METADATA_CONFIG_TEST_LOGGER);
    EXPECT_EQ(DISK_FULL, gold->onJournal(&lookup, &queues));
    EXPECT_EQ(DISK_FULL, lastError().code);
    ASSERT_EQ(1u, log.messagesAt("ERROR").size());
    EXPECT_EQ(0u, log.messagesAt("ERROR")[0].find("Code[S32056]"));
}

TEST_F(SessionMetadataConfigTest, AFailedRemovalIsLoggedAndQueuedAgainAtTheFront) {
    Ref<SessionMetadataConfig> gold = record("gold", 7);
    ASSERT_EQ(0, gold->onJournal(&lookup, &queues));
    store().removeResult = code(0x890088c0);
    testing_util::LogCollector log(SESSION_METADATA_CONFIG_TEST_LOGGER);
    EXPECT_EQ(code(0x890088c0), gold->onRemoveJournal(&lookup, &queues));
    EXPECT_EQ(code(0x890088c0), lastError().code);
    ASSERT_EQ(1u, queues.deletes.size());
    EXPECT_FALSE(queues.deletes[0].atBack);
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("Code[S35008]"));

    store().removeResult = 0;
    EXPECT_EQ(0, gold->onRemoveJournal(&lookup, &queues));
    EXPECT_EQ((std::vector<uint64_t>{100, 100}), store().removed) << "the retry frees the same entry";
}

TEST_F(SessionMetadataConfigTest, TheOverrideIsZeroForNone) {
    Ref<SessionMetadataConfig> gold = record("gold");
    uint32_t priority = 42;
    EXPECT_FALSE(gold->getPriority(priority));
    EXPECT_EQ(42u, priority);
    EXPECT_FALSE(gold->hasPriority());
    gold->setPriority(5);
    EXPECT_TRUE(gold->getPriority(priority));
    EXPECT_EQ(5u, priority);
    EXPECT_TRUE(gold->hasPriority());
    gold->setPriority(0);
    EXPECT_FALSE(gold->hasPriority());
}

TEST(JournalRetryBackoffTest, DoublesUpToTheCeilingAndStartsOverAfterASuccess) {
    using std::chrono::milliseconds;
    JournalRetryBackoff backoff(milliseconds(10), milliseconds(50));
    EXPECT_EQ(milliseconds(10), backoff.failed());
    EXPECT_EQ(milliseconds(20), backoff.failed());
    EXPECT_EQ(milliseconds(40), backoff.failed());
    EXPECT_EQ(milliseconds(50), backoff.failed());
    EXPECT_EQ(milliseconds(50), backoff.failed());
    backoff.succeeded();
    EXPECT_EQ(milliseconds(10), backoff.failed());
}

}  // namespace
