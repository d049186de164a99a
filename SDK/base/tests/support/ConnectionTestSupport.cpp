#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"

#include "SDK/base/core/KeloEntryPoints.h"

#include <cstring>
#include <stdexcept>

#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace kelo_test {

namespace {
void reloadConfiguration() {
    kelo::KeloConfigManager* config = kelo::KeloAPI::getConfigManager();
    config->uninitializeComponent();
    config->initializeComponent(0);
}
}  // namespace

ApiConfiguration::ApiConfiguration(std::initializer_list<Variable> variables)
    : environment_(new ConfigEnvironment(variables)) {
    reloadConfiguration();
}

ApiConfiguration::~ApiConfiguration() {
    environment_.reset();
    reloadConfiguration();
}


SilentListener::SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "the silent listener cannot listen";
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        while (!stopping_) {
            pollfd ready{socket_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            peers_.push_back(peer);
            ++accepted_;
        }
    });
}

SilentListener::~SilentListener() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (int peer : peers_) ::close(peer);
    ::close(socket_);
}

OwnManager::OwnManager() : manager_(new kelo::ConnectionManager(kelo::ApiManagers::process())) {
    EXPECT_EQ(0, manager_->initializeComponent(0));
}

OwnManager::~OwnManager() {
    manager_->shutdownComponent();
    manager_->uninitializeComponent();
    manager_->Release();
}

QuietAction::QuietAction(kelo::IPhysicalConnection* connection, const std::string& context)
    : kelo::BaseAction("QuietAction", connection, context) {}

kelo::InterfaceSmartPtr<kelo::IPhysicalConnection> makePhysicalConnection(const std::string& address, int32_t kind,
                                                                          kelo::ConnectionManager* manager,
                                                                          kelo::IConnectionRouter* router) {
    kelo::InterfaceSmartPtr<kelo::IConnectionRouter> shared;
    if (!router) {
        kelo::ConnectionRouter* made = new kelo::ConnectionRouter("", "", "");
        made->QueryInterface(kelo::IID_IConnectionRouter, reinterpret_cast<void**>(&shared));
        made->Release();
        router = shared.get();
    }
    kelo::PhysicalConnection* made =
        new kelo::PhysicalConnection(address, kind, router, manager, kelo::ApiManagers::process());
    kelo::InterfaceSmartPtr<kelo::IPhysicalConnection> connection;
    made->QueryInterface(kelo::IID_IPhysicalConnection, reinterpret_cast<void**>(&connection));
    made->Release();
    return connection;
}

int32_t RecordingSync::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{kelo::IID_IReconnectSync, static_cast<kelo::IReconnectSync*>(this)}}, "test");
}

void RecordingSync::reconnectSuccessful(kelo::IReconnectHost*, kelo::IReconnectDescriptor*) {
    std::lock_guard<std::mutex> guard(lock_);
    ++successes_;
}

void RecordingSync::reconnectFailed(kelo::IReconnectHost*, kelo::IReconnectDescriptor* descriptor) {
    const std::string kind = descriptor ? descriptor->getContext(kelo::CONTEXT_KIND) : "-";
    std::lock_guard<std::mutex> guard(lock_);
    failures_.push_back(kind);
}

std::vector<std::string> RecordingSync::failures() {
    std::lock_guard<std::mutex> guard(lock_);
    return failures_;
}

int RecordingSync::successes() {
    std::lock_guard<std::mutex> guard(lock_);
    return successes_;
}

kelo::InterfaceSmartPtr<kelo::IReconnectDescriptor> makeDescriptor(kelo::IReconnectSync* sync,
                                                                   kelo::IPhysicalConnection* connection,
                                                                   const std::string& kind, const std::string& limit,
                                                                   const std::string& interval,
                                                                   const std::string& attempts) {
    kelo::ReconnectDescriptor* made = new kelo::ReconnectDescriptor(sync, connection);
    kelo::InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor;
    made->QueryInterface(kelo::IID_IReconnectDescriptor, reinterpret_cast<void**>(&descriptor));
    made->Release();
    descriptor->AddContext(kelo::CONTEXT_KIND, kind);
    descriptor->AddContext(kelo::CONTEXT_LIMIT, limit);
    descriptor->AddContext(kelo::CONTEXT_INTERVAL, interval);
    descriptor->AddContext(kelo::CONTEXT_ATTEMPTS, attempts);
    return descriptor;
}

// Read from the kernel's table, the one "ss -tn" shows.
int establishedConnectionsTo(int port) {
    std::istringstream table(testing_util::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);  // the heading
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const size_t colon = remote.find(':');
        if (state == "01" && colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            ++count;
    }
    return count;
}

ErrorView lastExceptionOf(kelo::IAction* action) {
    kelo::InterfaceSmartPtr<kelo::IException> failure;
    action->getLastException(&failure);
    return view(failure.get());
}

int32_t CredentialCallback::supplyCredential(int32_t kind, void** buffer, int32_t* length) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        asked_.push_back(kind);
    }
    if (kind == throwKind_) throw std::runtime_error("callback failure");
    if (kind == failKind_) return failResult_;
    const std::string value = kind == 1 ? user_ : kind == 3 ? password_ : kind == 4 ? "3600" : "";
    if (keloAllocateSecurityBuffer(static_cast<uint32_t>(value.size()), buffer) != 0) return -1;
    if (!value.empty()) std::memcpy(*buffer, value.data(), value.size());
    *length = static_cast<int32_t>(value.size());
    return 0;
}

std::vector<int32_t> CredentialCallback::asked() {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
}

}  // namespace kelo_test
