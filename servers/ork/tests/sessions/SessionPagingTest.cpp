// Paging of a session's common data: page-out and the announcement that
// follows it, the page-in for a binding, removal, paging modes, and the
// warnings of a full store.
#include "testing/ErrorExpectations.h"
#include "testing/EventFile.h"
#include "testing/LogCollector.h"
#include "servers/ork/sessions/OrkSession.h"
#include "servers/ork/tests/SessionFixture.h"
#include "servers/ork/tests/TaskDoubles.h"

#include <future>
#include <thread>

namespace {

using sessiontest::FakeTep;
using testing_util::LogCollector;

// The paging worker's store lookup: the common-data store, or none.
class CommonDataLookup : public ISwimLookupService {
public:
    // Only the name "PagingCommonData" is known here. A failed lookup sets the last error and
    // returns the same code, and leaves found untouched, so a caller has to check the result
    // before using it.
    int32_t getSwim(const ACE_CString& name, Ref<ISwapImageManager>& found) override {
        if (!store || name != "PagingCommonData") {
            vor::setLastError(new VorErrorInfo(static_cast<int32_t>(0x890088d4), "Lookup:1", "", "",
                                               vor::ArgList{name}));
            return static_cast<int32_t>(0x890088d4);
        }
        found = store.get();
        return 0;
    }
    // A test sets this to nullptr to make the lookup itself fail, which the session treats
    // differently from a store whose read fails.
    Ref<tasktest::PageStore> store{new tasktest::PageStore()};
};

// Plays the paging worker by hand: the pager double records the requests a session queues, and
// nothing is written, read or removed until a test calls onPage, onRetrievePage or onRemovePage
// itself.
class SessionPagingTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Both counters are shared by all sessions of the process. A count left over from an
        // earlier test would silence the first warning that a later one expects.
        ssn_store::commonDataPageFullWarnings = 0;
        ssn_store::journalFullWarnings = 0;
    }
    // The limit is static, so the 50 ms that one test sets would otherwise apply to the sessions
    // of the tests after it.
    void TearDown() override { SSN::setCommonDataReadLimit(std::chrono::minutes(5)); }

    // On return the session is initialised but its data is still only in memory. Mode 1 or 2, or
    // the type "Durable", has queued a write by then; mode 0 with "Plain" has not.
    Ref<SSN> withCommonData(int32_t pagingMode, const char* type = "Plain") {
        Request request;
        request.type = type;
        request.commonData = "data";
        request.pagingMode = pagingMode;
        Ref<SSN> session = create(request);
        session->init();
        return session;
    }

    // Binds an instance on another thread, as the policies do.
    std::future<bool> bind(const Ref<SSN>& session, const Ref<FakeTep>& tep) {
        // addResource blocks until the common data is read back, and the test thread is the one
        // that serves the read. A deferred launch would start the binding only at get(), after the
        // wait for its request. The captured Refs keep both objects alive on the other thread.
        return std::async(std::launch::async,
                          [session, tep] { return session->addResource(Ref<IVorTep>(tep.get()), false); });
    }

    // Serves the next read request as the paging worker does.
    int32_t serveRead(const Ref<SSN>& session, ISwimLookupService& lookup, size_t requestsBefore) {
        // requestsBefore has to be taken before the binding starts. Taken later, it could already
        // include the read request, and this would wait for one more that never comes.
        EXPECT_TRUE(arm->pager->waitForRequests(requestsBefore + 1));
        EXPECT_EQ("read at back", arm->pager->texts().back());
        return session->onRetrievePage(&lookup);
    }

    CommonDataLookup lookup;
};

TEST_F(SessionPagingTest, APageOutIsWrittenThenAnnounced) {
    Ref<SSN> session = withCommonData(1);
    EXPECT_EQ((std::vector<std::string>{"write at back"}), arm->pager->texts());
    EXPECT_TRUE(frontEnd->created.empty()) << "announced only once written";
    ASSERT_EQ(0, session->onPage(&lookup));
    // One word is recorded for each write, so the size of this list also tells how often the store
    // was written to.
    EXPECT_EQ((std::vector<uint32_t>{0x80000000u}), lookup.store->words);
    EXPECT_EQ("data", lookup.store->pages[7]);
    // The page number the store gave out becomes the session's cookie. It is -1 as long as nothing
    // is stored.
    EXPECT_EQ(7, session->getCommonDataCookie());
    EXPECT_EQ(1u, frontEnd->created.size());
    EXPECT_TRUE(SSNTestAccess::holdsCommonData(*session)) << "mode 1 keeps the copy";

    // Stored already: nothing more is written, nothing announced again.
    ASSERT_EQ(0, session->onPage(&lookup));
    EXPECT_EQ(1u, lookup.store->words.size());
    EXPECT_EQ(1u, frontEnd->created.size());
}

TEST_F(SessionPagingTest, ARecoverableSessionIsJournaledAfterItsPageOut) {
    // Paging mode 0 does not keep a recoverable session from writing its common data.
    Ref<SSN> session = withCommonData(0, "Durable");
    ASSERT_EQ(0, session->onPage(&lookup));
    EXPECT_EQ((std::vector<uint32_t>{0xc0000000u}), lookup.store->words);
    // The page-out alone does not announce this session: its journal write, queued next, has to
    // come first.
    EXPECT_TRUE(frontEnd->created.empty());
    ASSERT_EQ(1u, arm->journal->writes.size());
    EXPECT_TRUE(arm->journal->writes[0].atBack);
}

TEST_F(SessionPagingTest, NoCommonDataInMemoryWritesNothing) {
    Ref<SSN> session = withCommonData(1);
    // The kill drops the common data while the write queued by init is still outstanding. When the
    // worker gets to that request, onPage has to succeed without writing an empty page.
    session->kill("gone", true, nullptr);
    EXPECT_EQ(0, session->onPage(&lookup));
    EXPECT_TRUE(lookup.store->words.empty());
}

TEST_F(SessionPagingTest, AFullStoreIsWarnedAboutOnceAndTheWriteGoesBack) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    LogCollector log("ork.orkcore.SSN", log4cxx::Level::getWarn());
    lookup.store->writeResult = code(0x890088bc);
    Ref<SSN> session = withCommonData(1);
    SSNTestAccess::markAnnounced(*session);
    EXPECT_EQ(code(0x890088bc), session->onPage(&lookup));
    EXPECT_EQ(code(0x890088bc), session->onPage(&lookup));
    EXPECT_EQ((std::vector<std::string>{"The common data of session 1 of application app1 could not be written: The "
                                        "store has no room for the message: it needs 3 blocks and found 1 free."}),
              log.messagesAt("WARN"));
    const std::vector<std::string> raised = events.messagesOf(75031);
    // Two failed writes, but one log line and one event: the repeat for a full store is silent,
    // though onPage still returns the error code each time.
    ASSERT_EQ(1u, raised.size());
    EXPECT_NE(std::string::npos, raised[0].find("The common data of session 1 of application app1 could not"));
    // Behind the other requests each time, never ahead of them.
    EXPECT_EQ((std::vector<std::string>{"write at back", "write at back", "write at back"}), arm->pager->texts());
    EXPECT_EQ(-1, session->getCommonDataCookie());
    EXPECT_TRUE(frontEnd->created.empty());

    // Any other failure always warns.
    lookup.store->writeResult = code(0x890088c3);
    EXPECT_EQ(code(0x890088c3), session->onPage(&lookup));
    // One warning for the full store plus one for this other code, which the counter does not hold
    // back.
    EXPECT_EQ(2u, log.messagesAt("WARN").size());
}

TEST_F(SessionPagingTest, TheWarningsComeBackAfter999GoodWrites) {
    LogCollector log("ork.orkcore.SSN", log4cxx::Level::getWarn());
    // Each call uses a new session, so the count has to carry over from one session to the next.
    auto pageOut = [this](bool full) {
        lookup.store->writeResult = full ? code(0x890088bc) : 0;
        Ref<SSN> session = withCommonData(1);
        SSNTestAccess::markAnnounced(*session);
        return session->onPage(&lookup);
    };
    EXPECT_NE(0, pageOut(true));
    EXPECT_EQ(1, ssn_store::commonDataPageFullWarnings.load());
    EXPECT_EQ(0, ssn_store::journalFullWarnings.load()) << "the journal counts on its own";
    // Stops one short of the 999 good writes, so the full store that follows must still be silent.
    for (int i = 0; i < 998; ++i) ASSERT_EQ(0, pageOut(false));
    EXPECT_NE(0, pageOut(true));
    EXPECT_EQ(1u, log.messagesAt("WARN").size());
    // This is good write number 999. The silent failure just before it did not restart the count,
    // or the counter would not be back at 0 here.
    ASSERT_EQ(0, pageOut(false));
    EXPECT_EQ(0, ssn_store::commonDataPageFullWarnings.load());
    EXPECT_NE(0, pageOut(true));
    EXPECT_EQ(2u, log.messagesAt("WARN").size());
}

TEST_F(SessionPagingTest, ModeTwoDropsTheCopyAndReadsItBackForTheNextBinding) {
    Ref<SSN> session = withCommonData(2);
    ASSERT_EQ(0, session->onPage(&lookup));
    EXPECT_FALSE(SSNTestAccess::holdsCommonData(*session));
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    // Counted before bind, as the other thread may queue its read request at once.
    const size_t before = arm->pager->texts().size();
    std::future<bool> bound = bind(session, tep);
    EXPECT_EQ(0, serveRead(session, lookup, before));
    EXPECT_TRUE(bound.get());
    // The instance gets the data that was read back from the page, as the session held no copy
    // when the binding began.
    EXPECT_EQ((std::vector<std::string>{"data"}), tep->contexts);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::waiting(*session));
    EXPECT_FALSE(SSNTestAccess::holdsCommonData(*session)) << "dropped again once handed out";
}

TEST_F(SessionPagingTest, TwoBindingsReadingAtOnceBothComplete) {
    Ref<SSN> session = withCommonData(2);
    ASSERT_EQ(0, session->onPage(&lookup));
    const size_t before = arm->pager->texts().size();
    Ref<FakeTep> first(new FakeTep("a", "h1", 1)), second(new FakeTep("b", "h2", 2));
    std::future<bool> one = bind(session, first);
    std::future<bool> two = bind(session, second);
    // Each binding queues a read of its own, even while the other one is waiting. Both requests
    // are outstanding before the first is served, so the second read must also succeed when the
    // first has already brought the data in.
    ASSERT_TRUE(arm->pager->waitForRequests(before + 2));
    EXPECT_EQ(0, session->onRetrievePage(&lookup));
    EXPECT_EQ(0, session->onRetrievePage(&lookup));
    EXPECT_TRUE(one.get());
    EXPECT_TRUE(two.get());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), SSNTestAccess::waiting(*session));
}

TEST_F(SessionPagingTest, ABindingWhoseReadNeverFinishesIsRefusedAfterTheLimit) {
    // Nobody serves the read in this test, so addResource can run on the test thread and comes
    // back once the 50 ms are over.
    SSN::setCommonDataReadLimit(std::chrono::milliseconds(50));
    Ref<SSN> session = withCommonData(2);
    ASSERT_EQ(0, session->onPage(&lookup));
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    EXPECT_FALSE(session->addResource(Ref<IVorTep>(tep.get()), false));
    EXPECT_TRUE(tep->contexts.empty());
    // The mark must be cleared on refusal too. Left set, it would keep a change to mode 2 from
    // dropping the copy, as ChangingThePagingMode shows.
    EXPECT_FALSE(SSNTestAccess::binding(*session));
}

TEST_F(SessionPagingTest, AFailedLookupStillWakesTheBindingWhichRefuses) {
    Ref<SSN> session = withCommonData(2);
    ASSERT_EQ(0, session->onPage(&lookup));
    // The refusal is logged at DEBUG only, so the collector has to take in that level.
    LogCollector log("ork.orkcore.SSN", log4cxx::Level::getDebug());
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    const size_t before = arm->pager->texts().size();
    std::future<bool> bound = bind(session, tep);
    CommonDataLookup missing;
    missing.store = nullptr;
    // A failed lookup is logged as an error but not returned: the result is 0, and the waiting
    // binding is woken to find no data.
    EXPECT_EQ(0, serveRead(session, missing, before));
    EXPECT_FALSE(bound.get());
    EXPECT_EQ(1u, log.messagesAt("ERROR").size());
    bool refused = false;
    for (const std::string& line : log.messagesAt("DEBUG"))
        refused = refused || line.find(", but NULL after reading from disk.") != std::string::npos;
    EXPECT_TRUE(refused);
    // Only the binding is refused. A store that cannot be found leaves the session open, while a
    // failed read aborts it.
    EXPECT_EQ(SessionOpen, session->getState());
}

TEST_F(SessionPagingTest, AReadFailureKillsTheSession) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<SSN> session = withCommonData(2);
    ASSERT_EQ(0, session->onPage(&lookup));
    // Set after the page-out, so the page exists and only reading it back fails.
    lookup.store->readResult = code(0x890088c4);
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    const size_t before = arm->pager->texts().size();
    std::future<bool> bound = bind(session, tep);
    EXPECT_EQ(code(0x890088c4), serveRead(session, lookup, before));
    EXPECT_FALSE(bound.get());
    EXPECT_EQ(SessionAborted, session->getState());
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ("FailedToReadContextDataFromStorage", frontEnd->terminated[0].reason);
    // Session 1 is reported with SessionOpen, the state it was in before the abort.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, SessionOpen}}), arm->aborted);
    EXPECT_EQ(1u, events.messagesOf(75028).size());
}

TEST_F(SessionPagingTest, ChangingThePagingMode) {
    // Mode 1 of a recoverable session only stores the mode: its tasks are not told.
    Ref<SSN> durable = withCommonData(0, "Durable");
    // With a task in the session, the unchanged count of the task pager shows that the new mode
    // was not passed on.
    sessiontest::submit(durable.get());
    const size_t pages = arm->pager->texts().size(), taskPages = arm->taskPager->texts().size();
    durable->changePagingMode(1);
    EXPECT_EQ(1, SSNTestAccess::pagingMode(*durable));
    EXPECT_EQ(pages, arm->pager->texts().size());
    EXPECT_EQ(taskPages, arm->taskPager->texts().size());

    // Mode 2 keeps the copy while a binding is in progress, and drops a stored one otherwise.
    Ref<SSN> session = withCommonData(0);
    // Called directly, onPage stores the data in mode 0 as well. Mode 2 may drop the copy only
    // because this page exists.
    ASSERT_EQ(0, session->onPage(&lookup));
    SSNTestAccess::setBinding(*session, true);
    session->changePagingMode(2);
    EXPECT_TRUE(SSNTestAccess::holdsCommonData(*session));
    SSNTestAccess::setBinding(*session, false);
    // The mode is already 2. Setting it again still checks whether the copy can go, now that no
    // binding needs it.
    session->changePagingMode(2);
    EXPECT_FALSE(SSNTestAccess::holdsCommonData(*session));

    // Mode 1 of a session whose data is only in memory asks for a page-out.
    Ref<SSN> fresh = withCommonData(0);
    // A plain session in mode 0 queued nothing at init, so the one request counted below comes
    // from the change of mode.
    const size_t before = arm->pager->texts().size();
    fresh->changePagingMode(1);
    EXPECT_EQ(before + 1, arm->pager->texts().size());
}

TEST_F(SessionPagingTest, RemovalAtCleanUpAndItsRetry) {
    Ref<SSN> session = withCommonData(1);
    ASSERT_EQ(0, session->onPage(&lookup));
    // Closing only queues the removal. The page and its cookie stay until onRemovePage succeeds.
    session->close();
    EXPECT_EQ("delete at back", arm->pager->texts().back());
    lookup.store->removeResult = code(0x890088bb);
    EXPECT_EQ(code(0x890088bb), session->onRemovePage(&lookup));
    EXPECT_EQ("delete at back", arm->pager->texts().back()) << "the retry goes behind the others";
    // The cookie outlives a failed removal, as the retry needs it to find the page. It goes back
    // to -1 only once the page is gone.
    EXPECT_EQ(7, session->getCommonDataCookie());
    lookup.store->removeResult = 0;
    EXPECT_EQ(0, session->onRemovePage(&lookup));
    EXPECT_EQ(-1, session->getCommonDataCookie());
    EXPECT_TRUE(lookup.store->pages.empty());
}

}  // namespace
