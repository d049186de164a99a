#ifndef SDK_BASE_TESTS_CONNECTIONTESTSUPPORT_H
#define SDK_BASE_TESTS_CONNECTIONTESTSUPPORT_H

#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/tests/support/ConfigTestSupport.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/public/IConnectionSecurityCallback.h"

#include "testing/ChildProcess.h"
#include "testing/clusterstandin/ClusterStandInProcess.h"
#include "testing/TempDir.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Helpers of the tests of the client connections: the API's configuration
// from a test's environment, peers on loopback (the cluster stand-ins and a
// silent listener), connection managers of a test's own and a bare action.
namespace kelo_test {

// Sets the configuration variables (all others cleared) and has the
// process's configuration component read them; the environment before is
// read again when it goes. The API must be initialised.
class ApiConfiguration {
public:
    ApiConfiguration(std::initializer_list<Variable> variables = {});
    ~ApiConfiguration();

private:
    std::unique_ptr<ConfigEnvironment> environment_;
};

// A director or session-manager stand-in (testing/clusterstandin), in the
// form these tests make it: the role, then the director's session-manager
// address when it has one.
class StandIn : public testing_util::ClusterStandIn {
public:
    StandIn(const std::string& role, const std::string& managerUrl = "", int port = 0,
            const std::map<std::string, std::string>& environment = {})
        : ClusterStandIn(managerUrl.empty() ? std::vector<std::string>{role}
                                            : std::vector<std::string>{role, managerUrl},
                         environment, port) {}
};

// A TCP listener on a free loopback port that accepts and never writes: the
// name handshake of a connection to it never completes.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int accepted() const { return accepted_.load(); }

private:
    int socket_;
    int port_;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};
    std::vector<int> peers_;
    std::thread thread_;
};

// A connection manager of the test's own, initialised; shut down,
// uninitialised and released when it goes.
class OwnManager {
public:
    OwnManager();
    ~OwnManager();
    kelo::ConnectionManager* operator->() const { return manager_; }
    kelo::ConnectionManager* get() const { return manager_; }

private:
    kelo::ConnectionManager* manager_;
};

// An action that sends nothing: it waits on its physical connection until
// something fails or completes it.
class QuietAction : public kelo::BaseAction {
public:
    QuietAction(kelo::IPhysicalConnection* connection, const std::string& context = "");
    void execute() override { ++executed; }
    std::atomic<int> executed{0};

protected:
    void releaseMessagingReference() override { delete this; }
    void bindSender(tranzo::Proxy*) override {}
};

// A physical connection to the address over a router of the process's
// shared IO driver (or the one given), reporting to the manager (may be null).
kelo::InterfaceSmartPtr<kelo::IPhysicalConnection> makePhysicalConnection(const std::string& address, int32_t kind,
                                                                          kelo::ConnectionManager* manager = nullptr,
                                                                          kelo::IConnectionRouter* router = nullptr);

// Records what a reconnection host reports: the kind of the reconnection
// at each failure, and the successes.
class RecordingSync : public kelo::BaseObjectRoot, public kelo::IReconnectSync {
public:
    int32_t QueryInterface(const char* iid, void** out) override;
    void reconnectSuccessful(kelo::IReconnectHost* host, kelo::IReconnectDescriptor* descriptor) override;
    void reconnectFailed(kelo::IReconnectHost* host, kelo::IReconnectDescriptor* descriptor) override;
    std::vector<std::string> failures();
    int successes();

private:
    std::mutex lock_;
    std::vector<std::string> failures_;
    int successes_ = 0;
};

// A reconnection of the sync: kind, limit, interval (seconds) and the
// attempts made so far.
kelo::InterfaceSmartPtr<kelo::IReconnectDescriptor> makeDescriptor(kelo::IReconnectSync* sync,
                                                                   kelo::IPhysicalConnection* connection,
                                                                   const std::string& kind, const std::string& limit,
                                                                   const std::string& interval,
                                                                   const std::string& attempts = "0");

// The established TCP connections (IPv4) whose peer is the port.
int establishedConnectionsTo(int port);

// A user's security callback answering a user name and a password (and a
// lifetime of "3600"), each in a security buffer; answers and throws as
// told, and counts the kinds it was asked for.
class CredentialCallback : public kelo::IConnectionSecurityCallback {
public:
    CredentialCallback(const std::string& user, const std::string& password) : user_(user), password_(password) {}
    int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) override;
    // The result for one kind (negative: a failure); throwKind throws.
    void failKind(int32_t kind, int32_t result) { failKind_ = kind, failResult_ = result; }
    void throwKind(int32_t kind) { throwKind_ = kind; }
    std::vector<int32_t> asked();

private:
    std::string user_;
    std::string password_;
    int32_t failKind_ = 0;
    int32_t failResult_ = 0;
    int32_t throwKind_ = 0;
    std::mutex lock_;
    std::vector<int32_t> asked_;
};

// The code and description of the action's stored failure.
ErrorView lastExceptionOf(kelo::IAction* action);

}  // namespace kelo_test

#endif
