#ifndef SERVERS_LUM_TESTS_DIRECTORDOUBLES_H
#define SERVERS_LUM_TESTS_DIRECTORDOUBLES_H

#include "servers/lum/registry/ConfigManager.h"
#include "servers/lum/contracts/IOrk.h"
#include "servers/lum/security/KeloSecurityManager.h"
#include "servers/lum/admin/LumAdminManager.h"
#include "testing/FakeRud.h"
#include "servers/lum/orks/IOrkRegisterServer.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "common/memory/VorData.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Test doubles of the director's parts and a fixture that runs a real
// OrkManager (its listeners on loopback, the fake orchestration library)
// over a registry read from a temporary profile folder.
namespace lum_test {

// A handle that records the events it is given. Each event answers
// `result` (a negative one with a matching last error).
class RecordingOrk : public IOrk {
public:
    RecordingOrk(const ACE_CString& orkId, const ACE_CString& consumerId, bool consumerRegistered = false);

    int32_t disableApp(const ACE_CString&, const ACE_CString&, bool& forwarded) override;
    int32_t shutdownApp(const ACE_CString&, const ACE_CString&, bool& forwarded) override;
    int32_t unregisterConsumer() override { return event("unregisterConsumer"); }
    int32_t registerConsumer() override { return event("registerConsumer"); }
    int32_t realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) override;
    Ref<IOrkConnection> getOrkConnection() override { return Ref<IOrkConnection>(); }
    int32_t request(Ref<ISdkConnectionContext> context) override;
    int32_t allocate(Ref<IXrmRes>& resource) override;
    int32_t provision() override { return event("provision"); }
    // Keeps the registration server of the last run.
    int32_t run(IOrkRegisterServer* server, const ACE_CString& url, int32_t, const VorStringVector&) override;
    int32_t restart() override { return event("restart"); }
    int32_t release() override { return event("release"); }
    int32_t unregister() override { return event("unregister"); }
    int32_t recover(Ref<IXrmRes>) override { return event("recover"); }
    int32_t restore(const ACE_CString&) override { return event("restore"); }
    ACE_CString getName() override { return consumerId_; }
    int32_t getOrkPid(int32_t& pid) override;
    int32_t getOrkUrl(ACE_CString&) override { return 0; }
    int32_t getAppName(ACE_CString&) override { return 0; }
    int32_t getOrkId(ACE_CString& orkId) override;
    int32_t getOrkStartTime(int32_t&) override { return 0; }
    int32_t getOrkVersion(int32_t&) override { return 0; }
    int32_t recordLogLevel(const ACE_CString&, int32_t) override { return 0; }
    bool isConsumerRegistered() override { return consumerRegistered_; }
    int32_t profileAccepted() override { return event("profileAccepted"); }
    int32_t shutdownRefused() override { return event("shutdownRefused"); }
    bool isWorkloadPending() override { return false; }
    bool holdsSlot() override { return false; }
    void noteSessionReport(const SessionReport&) override {}
    SessionReport sessionReport() override { return SessionReport(); }
    ACE_CString stateName() override { return "Running"; }
    bool isEnding() override { return false; }

    // The events in order ("request", "allocate", ...; "realloc:<keep>:<running>:<timeout>").
    std::vector<std::string> events();
    std::vector<Ref<ISdkConnectionContext>> contexts();
    void failWith(const std::string& eventName, int32_t code);
    Ref<IOrkRegisterServer> lastServer();
    // Lets the kept server go (before the messaging layer ends).
    void forgetServer();

private:
    int32_t event(const std::string& text);

    const ACE_CString orkId_;
    const ACE_CString consumerId_;
    const bool consumerRegistered_;
    std::mutex lock_;
    std::vector<std::string> events_;
    std::vector<Ref<ISdkConnectionContext>> contexts_;
    std::map<std::string, int32_t> failures_;
    Ref<IOrkRegisterServer> server_;
};

// Records what reaches the administration service.
class RecordingAdmin : public LumAdminManager {
public:
    int32_t orkTimedOut(const ACE_CString& orkId) override;
    int32_t handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                              const void* payload, const IVorErrorInfo* error) override;
    std::vector<std::string> calls();

private:
    std::mutex lock_;
    std::vector<std::string> calls_;
};

// The registry's handles are RecordingOrks named "ork-<application>".
class TestOrkManager : public OrkManager {
public:
    Ref<RecordingOrk> handleOf(const std::string& appName);
    // Every handle lets its kept registration server go.
    void forgetServers();

protected:
    Ref<IOrk> makeOrk(Ref<IApplication> application) override;

private:
    std::mutex lock_;
    std::map<std::string, Ref<RecordingOrk>> made_;
};

// A real OrkManager with its two listeners on loopback (the fake
// orchestration library) over a registry read from profiles the test writes
// in writeProfiles: recording handles ("ork-<application>") and a recording
// administration service; KELO_HOME is the folder and LUM_PERSISTENT_DIR
// its "records" folder. Records are not loaded: tests call loadPersistFile
// or recover. A real handle a test binds must let its link go before the
// test ends (the messaging layer ends in TearDown).
class RegistryFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    virtual void writeProfiles(const std::string& profiles) = 0;

    Ref<IApplication> application(const std::string& name);
    // The registration listener's port.
    int orkPort();
    // "key=url,id,version" of every record, in key order.
    std::vector<std::string> records();

    testing_util::TempDir folder;
    std::string recordsDirectory = folder.file("records");
    testing_util::ScopedEnv keloHome{"KELO_HOME", folder.path().c_str()};
    testing_util::ScopedEnv persistentDirectory{"LUM_PERSISTENT_DIR", recordsDirectory.c_str()};
    testing_util::FakeRud rud;
    ConfigManager config;
    RecordingAdmin admin;
    KeloSecurityManager security;
    std::unique_ptr<TestOrkManager> manager = std::make_unique<TestOrkManager>();
};

// Writes <folder>/<status>/<name>.xml: a profile with that consumer id,
// with preStart, preStartApplication="true", and the given ORK element.
void writeProfile(const std::string& folder, const std::string& status, const std::string& name,
                  const std::string& consumerId, bool preStart = false, const std::string& orkXml = "<ORK/>");

// Adds a user to the users file of the stack folder with the stack's tool
// (roles "<level>=<consumer>"); false when the tool refused.
bool addUser(const std::string& keloHome, const std::string& user, const std::string& password,
             const std::vector<std::string>& roles);
// A fresh credential of the user, as a client sends it.
VorData credentialOf(const std::string& user, const std::string& password);

std::string hostName();
// The catalogue text of the id filled with the texts.
std::string text(int32_t id, const std::vector<std::string>& texts = {});

// The bytes against a pattern of hexadecimal octets where "??" is any octet
// (padding); blanks in the pattern are ignored.
void expectImage(const std::string& pattern, const std::string& bytes);
// The pattern of a record file holding one record of the director.
std::string recordFilePattern(const std::string& key, const std::string& url, const std::string& orkId,
                              uint32_t version);

// The code and arguments of what the call raises (nothing raised fails).
void expectRaised(int32_t code, const vor::ArgList& arguments, const std::function<void()>& call);
// The thread's last error's code, or 0; it is dropped.
int32_t takeLastErrorCode();

}  // namespace lum_test

#endif
