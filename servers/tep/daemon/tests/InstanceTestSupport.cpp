#include "servers/tep/daemon/tests/InstanceTestSupport.h"

#include "base/KeloI18n.h"
#include "testing/SampleServiceInput.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>

namespace instance_test {

namespace {

std::unique_ptr<testing_util::TempDir> home;
std::unique_ptr<testing_util::EventFile> eventFile;
// The brokers the running case made: released when it ends, so that none
// reports into a later case.
std::vector<RecordingBroker*> brokersOfTheCase;

// What the instance manager does at start: its installation root, the
// catalogue, the manager link (here the double) and the event library. No
// event loop runs: these tests arm no timers.
class InstanceTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        home = std::make_unique<testing_util::TempDir>();
        setenv("KELO_HOME", home->path().c_str(), 1);
        VorXmlUtil::initialize();
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        eventFile = std::make_unique<testing_util::EventFile>("tep");
        ASSERT_TRUE(eventFile->ok);
        tep::ServiceManager* manager = tep::ServiceManager::instance();
        manager->setOrkHandler(&link());
        manager->setBrokerMaker([](const ACE_CString& key, uint32_t count, tep::IBrokerOwner& owner) -> tep::ServiceBroker* {
            return new RecordingBroker(key, count, owner);
        });
        ASSERT_EQ(0, manager->init("tep-test", "tranzo:TCPIPv4||127.0.0.1:1", "/k/4.0/linux/bin/tep"));
    }
    void TearDown() override {
        tep::ServiceManager::instance()->fini();
        tep::ServiceManager::instance()->setOrkHandler(nullptr);
        eventFile.reset();
        home.reset();
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new InstanceTestEnvironment);

}  // namespace

testing_util::LinkDouble& link() {
    static testing_util::LinkDouble* double_ = new testing_util::LinkDouble();
    return *double_;
}

const testing_util::EventFile& events() { return *eventFile; }

int32_t RecordingBroker::handleOrkRequest(tep::Command* command) {
    if (command == nullptr) return -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(Queued{command->type, command->sessionId});
    }
    if (command->type == tep::Command::DeallocateService) return tep::ServiceBroker::handleOrkRequest(command);
    delete command;
    return 0;
}

void RecordingBroker::submit(tep::Command* command) {
    const int32_t result = tep::ServiceBroker::handleOrkRequest(command);
    EXPECT_EQ(0, result) << command->getName();
    if (result != 0) delete command;
}

std::vector<Queued> RecordingBroker::queued() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queued_;
}

size_t RecordingBroker::queuedOfKind(uint32_t kind) const {
    size_t count = 0;
    for (const Queued& entry : queued())
        if (entry.kind == kind) ++count;
    return count;
}

std::string serviceDefinition(const std::string& startCmd, const std::string& control) {
    return "<Service name=\"svc\"><osTypes><osType name=\"LINUX\" startCmd=\"" + startCmd +
           "\"/></osTypes>" + (control.empty() ? "" : "<Control>" + control + "</Control>") + "</Service>";
}

std::string sampleCommand(const std::string& traceFile, const std::string& options) {
    return SAMPLE + " --trace " + traceFile + (options.empty() ? "" : " " + options);
}

tep::Command* allocateCommand(const std::string& definition) {
    tep::Command* command = new tep::Command(tep::Command::AllocateService);
    command->applicationName = new ACE_CString("app");
    command->applicationVersion = new ACE_CString("1");
    command->serviceProfile = new ACE_CString(definition.c_str());
    command->resourceType = new ACE_CString("LINUX");
    return command;
}

tep::Command* taskCommand(uint32_t session, uint32_t taskId, const std::string& text) {
    const std::string input = testing_util::sampleServiceInput(text);
    tep::Command* command = new tep::Command(tep::Command::EnqueueTask, session);
    command->task = new TaskInput();
    command->task->taskId = taskId;
    command->task->data = new ACE_Message_Block(input.size() + 1);
    command->task->data->copy(input.data(), input.size());
    return command;
}

tep::Command* updateCommand(uint32_t session, uint32_t n) {
    tep::Command* command = new tep::Command(tep::Command::UpdateSession, session);
    command->commonData = new ACE_Message_Block(8);
    command->commonData->copy("update", 6);
    command->updateSequence = n;
    return command;
}

RecordingBroker& newBroker() {
    tep::ServiceBroker* broker = tep::ServiceManager::instance()->getServiceBroker("");
    EXPECT_NE(nullptr, broker);
    // Asked for by its key once, as the session manager's requests ask for
    // it: the manager then counts it as started and does not stop brokers
    // to make room when the error handling asks for it later.
    EXPECT_EQ(broker, tep::ServiceManager::instance()->getServiceBroker(broker->getKey()));
    brokersOfTheCase.push_back(static_cast<RecordingBroker*>(broker));
    return *static_cast<RecordingBroker*>(broker);
}

std::vector<std::string> traceOf(const std::string& file, const std::string& call) {
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, call.size() + 1, call + " ") == 0) found.push_back(line);
    return found;
}

void InstanceTest::SetUp() {
    link().clear();
}

void InstanceTest::TearDown() {
    // Released (its thread ended, its process gone) before the results are
    // forgotten: a result still on its way belongs to this case.
    for (RecordingBroker* broker : brokersOfTheCase) broker->release();
    brokersOfTheCase.clear();
    link().clear();
}

bool InstanceTest::run(RecordingBroker& broker, tep::Command* command, int timeoutMs) {
    const size_t before = link().results().size();
    broker.submit(command);
    return link().waitForResults(before + 1, timeoutMs);
}

std::vector<testing_util::LinkResult> InstanceTest::results() const {
    return link().results();
}

}  // namespace instance_test
