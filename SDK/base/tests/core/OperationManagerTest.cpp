/*
 * Puts the operation manager's single thread through its work: running operations in queue order,
 * surviving ones that throw, and stopping on a terminate operation placed ahead of whatever waits.
 * Operations note their names and destructions in an OperationLog, and a Gate can hold the thread
 * inside one while the queue is filled behind it. Results the thread writes are read only after a
 * later operation has started or shutdownComponent has returned, as the thread is done with them
 * by then. The last case uses the API's own manager, so it must balance keloInitialize with
 * keloUninitialize.
 */
#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/actions/OpTerminate.h"
#include "SDK/base/tests/support/OperationTestSupport.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using kelo::OperationManager;
using kelo_test::Gate;
using kelo_test::OperationLog;
using kelo_test::queueOperation;

namespace {

const char MANAGER_LOGGER[] = "api.base.operations.OperationManager";

// Holds the operation thread inside a first operation, so that what is
// queued next waits in the queue.
void holdThread(OperationManager* manager, OperationLog& log, Gate& gate) {
    // The gate is captured by reference, so it must outlive the operation, and it must be opened
    // before anyone waits for the thread to end. A run is logged before its body finishes, which
    // is why waiting for one run returns while the body is still blocked.
    queueOperation(manager, log, "gate", false, [&gate] { gate.wait(); });
    ASSERT_TRUE(log.waitForRuns(1));
}

TEST(OperationManagerTest, ShutdownReleasesQueuedOperationsUnrun) {
    testing_util::LogCollector log(MANAGER_LOGGER, log4cxx::Level::getDebug());
    OperationManager* manager = kelo_test::startOperationManager();
    OperationLog operations;
    Gate gate;
    holdThread(manager, operations, gate);
    for (int i = 0; i < 10; ++i) queueOperation(manager, operations, "queued" + std::to_string(i), false);

    int32_t stopped = -1;
    // On a thread of its own, because shutdownComponent does not return until the operation thread
    // has ended, and that one is held at the gate.
    std::thread stopper([&] { stopped = manager->shutdownComponent(); });
    // The terminate operation is queued in front of the ten.
    EXPECT_TRUE(testing_util::eventually([&] { return manager->queue().size() == 11; }));
    // Opened only once the terminate operation is in the queue. Any earlier, and the thread could
    // take some of the ten before it.
    gate.open();
    stopper.join();

    EXPECT_EQ(0, stopped);
    EXPECT_EQ(0u, manager->thr_count());
    EXPECT_EQ(std::vector<std::string>{"gate"}, operations.names());
    // The gate operation that ran and the ten that did not: 1 + 10. An operation left unrun is
    // still released.
    EXPECT_EQ(11, operations.destructions());
    EXPECT_TRUE(log.contains("DEBUG", "about to purge operations ... 10"));
    size_t purged = 0;
    // The text between the opening bracket and the message is not fixed, so the start and the end
    // are matched separately.
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.rfind("OperationManager::svc(", 0) == 0 && line.find(") ... purging message ...") != std::string::npos)
            ++purged;
    EXPECT_EQ(10u, purged);
    EXPECT_TRUE(log.contains("DEBUG", ") ... exiting loop normally"));
    manager->Release();
}

TEST(OperationManagerTest, IdleManagerStopsAtOnce) {
    testing_util::LogCollector log(MANAGER_LOGGER, log4cxx::Level::getDebug());
    OperationManager* manager = kelo_test::startOperationManager();
    EXPECT_EQ(1u, manager->thr_count());
    // With nothing queued the thread is waiting on the queue, and the terminate operation is what
    // wakes it.
    EXPECT_EQ(0, manager->shutdownComponent());
    EXPECT_EQ(0u, manager->thr_count());
    EXPECT_TRUE(log.contains("DEBUG", "about to purge operations ... 0"));
    manager->Release();
}

TEST(OperationManagerTest, UrgentOperationsOvertakeWaitingOnes) {
    OperationManager* manager = kelo_test::startOperationManager();
    OperationLog operations;
    Gate gate;
    holdThread(manager, operations, gate);
    queueOperation(manager, operations, "first", false);
    queueOperation(manager, operations, "second", false);
    // An urgent operation goes to the very front, ahead of earlier urgent ones. The queue becomes
    // urgent1, first, second and then urgent2, urgent1, first, second, so urgent ones run last in,
    // first out.
    queueOperation(manager, operations, "urgent1", true);
    queueOperation(manager, operations, "urgent2", true);
    gate.open();
    ASSERT_TRUE(operations.waitForRuns(5));
    EXPECT_EQ((std::vector<std::string>{"gate", "urgent2", "urgent1", "first", "second"}), operations.names());
    EXPECT_EQ(0, manager->shutdownComponent());
    manager->Release();
}

// A failing operation is logged and released, and the thread goes on with a
// clean last-exception slot; an ordinary operation leaves none either.
TEST(OperationManagerTest, AFailingOperationDoesNotStopTheThread) {
    testing_util::LogCollector log(MANAGER_LOGGER, log4cxx::Level::getError());
    OperationManager* manager = kelo_test::startOperationManager();
    OperationLog operations;
    std::vector<bool> slotEmpty;
    // Must run as an operation: the slot belongs to a thread, and the one in question is the
    // operation thread's.
    auto checkSlot = [&slotEmpty] { slotEmpty.push_back(kelo::KeloAPI::getTLS()->get() == nullptr); };
    // Three kinds of throw: an API error keeps its own description and source, a bare integer is
    // taken as the error code, and anything else gets a fixed text without its what(). For -5 the
    // code is 0xfffffffb, whose low 24 bits are 16777211.
    const struct {
        const char* name;
        std::function<void()> body;
        const char* logged;
    } failing[] = {
        {"api error", [] { kelo::raise(kelo::KELO_E_ASSERTION, "callback broke", "OpTest", 7); },
         "callback broke {(0x86004e99:1, 6, 20121)@(OpTest : 7)}"},
        {"integer", [] { throw int32_t(-5); },
         "... no additional details available {(0xfffffffb:1, 63, 16777211)@(KeloOperationManager : "},
        {"other", [] { throw std::runtime_error("no API error"); },
         "Unexpected Exception Caught {(0x80000001:1, 0, 1)@(KeloOperationManager : "},
    };
    queueOperation(manager, operations, "plain", false);
    queueOperation(manager, operations, "check after plain", false, checkSlot);
    for (const auto& f : failing) queueOperation(manager, operations, f.name, false, f.body);
    queueOperation(manager, operations, "check after failures", false, checkSlot);
    ASSERT_TRUE(operations.waitForRuns(6));
    // The sixth run is counted before its body has finished. Waiting for the thread to end makes
    // slotEmpty and the log complete before they are read.
    EXPECT_EQ(0, manager->shutdownComponent());
    EXPECT_EQ((std::vector<bool>{true, true}), slotEmpty);
    EXPECT_EQ(6, operations.destructions());
    const std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(3u, errors.size());
    // One thread runs the operations in the order they were queued, so the i-th error belongs to
    // the i-th row.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(std::string::npos, errors[i].find(failing[i].logged)) << errors[i];
    manager->Release();
}

// Only a queue that fails ends the thread; later operations are refused.
TEST(OperationManagerTest, AFailingQueueEndsTheThread) {
    testing_util::LogCollector log(MANAGER_LOGGER, log4cxx::Level::getError());
    OperationManager* manager = kelo_test::startOperationManager();
    // The thread is waiting on this queue; closing it makes that wait fail, which ends the thread
    // without a terminate operation.
    manager->queue().close();
    EXPECT_TRUE(testing_util::eventually([&] { return manager->thr_count() == 0; }));
    EXPECT_TRUE(log.contains("ERROR", "OperationManager::svc.getFromQueue.failed {(0x86004e4a:1, 6, 20042)@(KeloOperationManager : "));
    EXPECT_EQ(nullptr, kelo::KeloAPI::getTLS()->get());

    OperationLog operations;
    kelo_test::ErrorView refused = kelo_test::raisedBy([&] { queueOperation(manager, operations, "late", false); });
    EXPECT_EQ(kelo::KELO_E_OPERATION_QUEUE, refused.code);
    EXPECT_EQ("OperationManager::addOperation.addToQueue.failed", refused.description);
    // A refused operation is still released, so the caller has nothing to clean up.
    EXPECT_EQ(1, operations.destructions());
    // The stop itself goes through the queue as a terminate operation, so it fails with the same
    // code. The exception it leaves is cleared on the next line, for the sake of later cases.
    EXPECT_EQ(kelo::KELO_E_OPERATION_QUEUE, manager->shutdownComponent());
    kelo_test::takeLastException();
    manager->Release();
}

TEST(OperationManagerTest, InterfacesOfTheManagerAndItsStopOperation) {
    OperationManager* manager = kelo_test::startOperationManager();
    // Never queued, so it stays the test's own and is released at the end.
    kelo::OpTerminate* terminate = new kelo::OpTerminate();
    EXPECT_EQ("OpTerminate", terminate->getName());
    EXPECT_EQ(36u, terminate->getContext().size());
    EXPECT_EQ(kelo::ISysOperation::TERMINATE, terminate->getType());
    const struct {
        kelo::IObjectUnknown* object;
        const char* iid;
        int32_t result;
    } cases[] = {
        {static_cast<kelo::IApiComponent*>(manager), kelo::IID_IObjectUnknown, 0},
        {static_cast<kelo::IApiComponent*>(manager), kelo::IID_IApiComponent, 0},
        {static_cast<kelo::IApiComponent*>(manager), kelo::IID_IOperation, kelo::KELO_E_NO_INTERFACE},
        {static_cast<kelo::IOperation*>(terminate), kelo::IID_IObjectUnknown, 0},
        {static_cast<kelo::IOperation*>(terminate), kelo::IID_IOperation, 0},
        {static_cast<kelo::IOperation*>(terminate), kelo::IID_ISysOperation, 0},
        {static_cast<kelo::IOperation*>(terminate), kelo::IID_IApiComponent, kelo::KELO_E_NO_INTERFACE},
    };
    for (const auto& c : cases) {
        void* out = nullptr;
        // A refused query must leave out null, which also tells the next line that there is no
        // reference to give back.
        EXPECT_EQ(c.result, c.object->QueryInterface(c.iid, &out)) << c.iid;
        if (out) c.object->Release();  // the reference the query added
        EXPECT_EQ(c.result == 0, out != nullptr) << c.iid;
        if (c.result < 0) {
            EXPECT_EQ(std::string("Interface not supported - ") + c.iid, kelo_test::takeLastException().description);
        }
    }
    terminate->Release();
    EXPECT_EQ(0, manager->shutdownComponent());
    manager->Release();
}

// A callback cannot shut the API down: the operation thread would wait for
// itself. Nested initialisations still count down from there.
TEST(OperationManagerTest, UninitialisingFromACallbackIsRefused) {
    ASSERT_EQ(0, keloInitialize());
    OperationManager* manager = kelo::KeloAPI::getOperationManager();
    OperationLog operations;
    int32_t fromCallback = 0;
    kelo_test::ErrorView refusal;
    int32_t managerStop = 0;
    // The count is 1 here, so this would be the last uninitialisation. It is refused, and so is
    // stopping the manager directly.
    queueOperation(manager, operations, "uninitialise", false, [&] {
        fromCallback = keloUninitialize();
        // Taken inside the callback, because the exception is in the operation thread's slot and
        // the test's thread would not find it.
        refusal = kelo_test::takeLastException();
        managerStop = manager->shutdownComponent();
        kelo_test::takeLastException();
    });
    queueOperation(manager, operations, "after", false);
    // One thread runs them in turn, so once "after" has started the first callback is finished and
    // the variables it wrote can be read.
    ASSERT_TRUE(operations.waitForRuns(2));
    EXPECT_EQ(kelo::KELO_E_OPERATION_THREAD_STOP, fromCallback);
    EXPECT_EQ("The Operation Manager", refusal.description);
    EXPECT_EQ(kelo::KELO_E_OPERATION_THREAD_STOP, managerStop);
    // The refused call did not use up the initialisation: the count is still 1 and the manager is
    // the same object.
    EXPECT_TRUE(kelo::KeloAPI::isInitialized());
    EXPECT_EQ(manager, kelo::KeloAPI::getOperationManager());

    // The count goes to 2, so the uninitialisation from the next callback only takes it to 1.
    // Nothing has to stop, and it is allowed.
    ASSERT_EQ(0, keloInitialize());
    int32_t nested = -1;
    queueOperation(manager, operations, "nested", false, [&] { nested = keloUninitialize(); });
    queueOperation(manager, operations, "after nested", false);
    ASSERT_TRUE(operations.waitForRuns(4));
    EXPECT_EQ(0, nested);
    EXPECT_TRUE(kelo::KeloAPI::isInitialized());
    // The last one, from 1 to 0, comes from the test's own thread, which can wait for the
    // operation thread to end.
    EXPECT_EQ(0, keloUninitialize());
    EXPECT_FALSE(kelo::KeloAPI::isInitialized());
}

}  // namespace
