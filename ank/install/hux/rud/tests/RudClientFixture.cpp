/*
 * Connects client handles to a fake daemon on loopback and turns the client's callbacks into text
 * entries that a test can compare. Opening a handle first installs the hosts file and the log,
 * once per process, so that host names resolve before the connection is made. The callbacks are
 * plain functions, so they reach the active log through one global pointer, and a mutex and
 * condition variable pass entries from the calling thread to the waiting test.
 */
#include "ank/install/hux/rud/tests/RudClientFixture.h"

#include "testing/TempDir.h"
#include "ank/base/ns/nameservice.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace rud_test {

void useTestHosts() {
    // Static, so the hosts file stays in place until the process ends.
    static testing_util::TempDir dir;
    static const bool ready = [] {
        testing_util::writeFile(dir.file("hosts"),
                                "127.0.0.11 rudma\n127.0.0.12 rudmb\n127.0.0.13 rudmc\n127.0.0.1 rudlocal\n");
        nsOptions options{};
        options.hostsDir = dir.path().c_str();
        ns_setOptions_(&options);
        rud_openlogFile("rudtest", nullptr, 1, "LOG_DEBUG");
        return true;
    }();
    (void)ready;
}

RudHandle* openOn(const testing_util::RudkdFake& fake, int readTimeout, const std::string& masterList) {
    useTestHosts();
    // A writable copy, since masterList is a plain char pointer.
    std::string list = masterList.empty() ? fake.address() : masterList;
    RudConnSettings entry{};
    entry.masterList = &list[0];
    entry.port = fake.port();
    entry.connectTimeout = 5;
    entry.readTimeout = readTimeout;
    return rud_openlist(1, &entry);
}

std::string bodyHex(const std::function<bool(XDR*, PacketHeader*)>& encode, int version) {
    std::vector<char> buffer(1 << 16);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    PacketHeader h = header(version);
    if (!encode(&xdrs, &h)) return "FAILED";
    return testing_util::hexOf(std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs)));
}

int callRaw(RudHandle* handle, int opCode, PacketHeader* reply) {
    char* request = nullptr;
    const int length = rudBuildEmptyRequest_(opCode, &request);
    // The last argument is the request's opcode plus one: 10 for a request of opcode 9.
    const int result = rud_callDaemon_(handle, request, length, reply, nullptr, opCode + 1);
    std::free(request);
    return result;
}

namespace {

// One log is active at a time: a newly built one takes over, and destroying a log clears the
// pointer, so a log must outlive the last callback.
CallbackLog* g_current = nullptr;

// Gives "hostA=3,hostB=1"; a null host name leaves its place empty, as in "=3".
std::string hostsText(int32_t count, const rud_hostslots_t* hosts) {
    std::string out;
    for (int32_t i = 0; i < count; ++i)
        out += (i ? "," : "") + std::string(hosts[i].hostName ? hosts[i].hostName : "") + "=" +
               std::to_string(hosts[i].slots);
    return out;
}

}  // namespace

CallbackLog::CallbackLog() : table_{} {
    g_current = this;
    table_.allocated = [](rud_allocreply_t* r) {
        g_current->add("0:" + std::string(r->allocId ? r->allocId : "") + "/" + hostsText(r->hostCount, r->hosts));
    };
    // Reclaimed entries are joined by semicolons into one log entry: "1:a1/hostA=2;a2/hostB=1".
    table_.reclaimed = [](rud_allocreclaim* r) {
        std::string text = "1:";
        for (int32_t i = 0; i < r->count; ++i)
            text += (i ? ";" : "") + std::string(r->entries[i].allocId ? r->entries[i].allocId : "") + "/" +
                    hostsText(r->entries[i].hostCount, r->entries[i].hosts);
        g_current->add(text);
    };
    table_.containerChanged = [](rud_containerstatechg_t* c) {
        g_current->add("2:" + std::string(c->containerId ? c->containerId : "") + "=" + std::to_string(c->state));
    };
    table_.hostChanged = [](rud_hoststatechange_t* c) {
        g_current->add("3:" + std::string(c->hostName ? c->hostName : "") + "=" + std::to_string(c->state));
    };
    table_.connectionLost = [](const char*) { g_current->add("4"); };
    table_.recovered = [](const char*) { g_current->add("5"); };
    table_.recoveryFailed = [](const char*, int error) { g_current->add("6:" + std::to_string(error)); };
}

CallbackLog::~CallbackLog() { g_current = nullptr; }

void CallbackLog::add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
    changed_.notify_all();
}

std::vector<std::string> CallbackLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

// More entries than count also satisfy the wait, and entries added before the call count too.
// After a timeout the result is the condition's last value.
bool CallbackLog::waitFor(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return entries_.size() >= count; });
}

}  // namespace rud_test
