// Starting and stopping the local stack and the hosts, the console, About and
// the orderly shutdown.
#include "solo/wingui/trayicon/Panel.h"

#include "platform/svcctl/svcctl.h"

#include <chrono>
#include <cstdio>

namespace kelotray {

namespace {

const char* const stackControlKServiceName = "keloservice.4.0.0";
const char* const kNotThisSystem = "Can not start non-NTX64 host";

void noOutput(const char*) {}

/* Opens the named service and starts it; the error of the first failing step, else 0. */
uint32_t startService(SC_HANDLE manager, bool* opened)
{
    SC_HANDLE service = OpenService(manager, stackControlKServiceName, SERVICE_START);
    *opened = service != nullptr;
    if (service == nullptr)
        return SvcGetLastError();
    uint32_t error = StartService(service) ? 0 : SvcGetLastError();
    CloseServiceHandle(service);
    return error;
}

}  // namespace

void Panel::launchAgentThread()
{
    if (agentThread_.exists())
        return;
    launchWorker(agentThread_, [this] { library_.startKelo(0, noOutput); });
}

void Panel::toggleLocalStack()
{
    setMenuEnabled(false, true);
    std::string ownName;
    bool found = false;
    for (const HostEntry& host : hostList(true)) {
        if (isSameHost(host.name, localHost_)) {
            ownName = host.name;
            found = true;
            break;
        }
    }
    if (!found) {
        message(text(74008));
        setMenuEnabled(true, false);
        return;
    }
    if (!running_) {
        uint32_t error = 0;
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (manager == nullptr) {
            error = SvcGetLastError();
        } else {
            bool opened = false;
            error = startService(manager, &opened);
            CloseServiceHandle(manager);
        }
        if (error == SVC_ERROR_ACCESS_DENIED || error == SVC_ERROR_SERVICE_DISABLED ||
            error == SVC_ERROR_SERVICE_DOES_NOT_EXIST)
            launchAgentThread();
        else if (error != 0)
            message(text(74009) + systemErrorText(error));
    } else {
        bool stopped = false;
        if (!agentThread_.exists()) {
            if (SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT)) {
                if (SC_HANDLE service = OpenService(manager, stackControlKServiceName, SERVICE_STOP)) {
                    SERVICE_STATUS status;
                    stopped = ControlService(service, SERVICE_CONTROL_STOP, &status);
                    CloseServiceHandle(service);
                }
                CloseServiceHandle(manager);
            }
        }
        if (!stopped)
            library_.stopHost(ownName);
    }
    setMenuEnabled(true, false);
}

Panel::HostStart Panel::startOneHost(const std::string& name, uint32_t* error)
{
    bool local = isSameHost(name, localHost_);
    SC_HANDLE manager = OpenSCManager(local ? nullptr : name.c_str(), nullptr, SC_MANAGER_CONNECT);
    *error = manager == nullptr ? SvcGetLastError() : 0;
    if (manager == nullptr && *error == SVC_ERROR_ACCESS_DENIED) {
        if (local)
            return HostStart::InProcess;
        if (!login_.loginToHost(name))
            return HostStart::Failed;  // cancelled: access denied
        manager = OpenSCManager(name.c_str(), nullptr, SC_MANAGER_CONNECT);
        *error = manager == nullptr ? SvcGetLastError() : 0;
        // Dropping the share connection: there is none to drop on this system.
    }
    if (manager == nullptr && *error == SVC_ERROR_RPC_S_SERVER_UNAVAILABLE) {
        uint32_t address = 0;
        if (!resolveIPv4(name, &address))
            return HostStart::Failed;
        char dotted[32];
        std::snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff,
                      (address >> 8) & 0xff, address & 0xff);
        manager = OpenSCManager(dotted, nullptr, SC_MANAGER_CONNECT);
        if (manager == nullptr) {
            *error = SvcGetLastError();
            return *error == SVC_ERROR_ACCESS_DENIED && local ? HostStart::InProcess : HostStart::Failed;
        }
    }
    if (manager == nullptr)
        return HostStart::Failed;
    bool opened = false;
    *error = startService(manager, &opened);
    CloseServiceHandle(manager);
    HostStart outcome = HostStart::Failed;
    if (*error == 0 || *error == SVC_ERROR_SERVICE_ALREADY_RUNNING)
        outcome = HostStart::Started;
    else if (*error == SVC_ERROR_SERVICE_DISABLED || (*error == SVC_ERROR_SERVICE_DOES_NOT_EXIST && !opened))
        outcome = HostStart::Unusable;
    if (local && (outcome == HostStart::Unusable || *error == SVC_ERROR_ACCESS_DENIED))
        return HostStart::InProcess;
    return outcome;
}

void Panel::startHosts(bool selectedOnly)
{
    setMenuEnabled(false, true);
    button1Enabled_ = false;
    char** list = library_.getHosts(false);
    if (list == nullptr) {
        message(text(74008));
        button1Enabled_ = true;
        setMenuEnabled(true, false);
        return;
    }
    std::vector<HostEntry> hosts;
    std::vector<std::string> names;
    for (char** entry = list; *entry != nullptr; ++entry) {
        hosts.push_back(splitEntry(*entry));
        names.push_back(hosts.back().name);
    }
    library_.freeHosts(list);
    std::string failures = text(74012);
    bool failed = false;
    if (!selectedOnly)
        rows_.sync(&names);
    for (const HostEntry& host : hosts) {
        if (selectedOnly && !rows_.isSelected(host.name))
            continue;
        if (sameText(host.type, "ntx64")) {
            rows_.addOrUpdate(host.name, host.type, kNotThisSystem);
            continue;
        }
        if (!sameText(host.type, kOwnHostType))
            continue;
        uint32_t error = 0;
        HostStart outcome = startOneHost(host.name, &error);
        bool local = isSameHost(host.name, localHost_);
        if (outcome == HostStart::InProcess) {
            launchAgentThread();  // the row is left to the monitor
        } else if (outcome == HostStart::Started) {
            if (!local)
                rows_.addOrUpdate(host.name, host.type, runningText_);
        } else if (outcome == HostStart::Unusable) {
            rows_.addOrUpdate(host.name, host.type, systemErrorText(error));
        } else {
            failures += ", " + host.name;
            failed = true;
            rows_.addOrUpdate(host.name, host.type, systemErrorText(error));
        }
    }
    if (failed)
        message(failures);
    button1Enabled_ = true;
    setMenuEnabled(true, false);
}

void Panel::startStopWorker(bool selectedOnly)
{
    if (stopWorker_.exists())
        return;
    button1Enabled_ = false;
    setMenuEnabled(false, true);
    // The selection is read here, on the window's thread, rather than by the worker.
    std::vector<std::string> selected;
    for (const HostRow& row : rows_.rows())
        if (row.selected)
            selected.push_back(row.name);
    launchWorker(stopWorker_, [this, selectedOnly, selected] {
        char** list = library_.getHosts(false);
        std::vector<HostEntry> hosts;
        std::vector<std::string> names;
        for (char** entry = list; entry != nullptr && *entry != nullptr; ++entry) {
            hosts.push_back(splitEntry(*entry));
            names.push_back(hosts.back().name);
        }
        if (list != nullptr)
            library_.freeHosts(list);
        if (!selectedOnly)
            loop_.post([this, names, listed = list != nullptr] { rows_.sync(listed ? &names : nullptr); });
        for (const HostEntry& host : hosts) {
            if (selectedOnly && std::find(selected.begin(), selected.end(), host.name) == selected.end())
                continue;
            library_.stopHost(host.name);  // the row shows stopped whatever the answer
            loop_.post([this, host] { rows_.addOrUpdate(host.name, host.type, stoppedText_); });
        }
    });
}

void Panel::openConsole(const std::string& suffix)
{
    std::string address = library_.findGUIUrl();
    if (address.empty()) {
        message(text(74040));
        return;
    }
    // No browser association or version to ask here: the address is opened directly.
    desktop::shellOpen(address + suffix);
}

void Panel::shutdownPanel()
{
    loop_.killTimer();
    bool abandoned = false;
    if (agentThread_.exists()) {
        library_.stopHost(resolveOwnHostName(hostList(true), localHost_));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(60000);
        while (!agentThread_.ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        abandoned = !agentThread_.ended();
        if (abandoned)
            agentThread_.thread.detach();
        else
            joinIfEnded(agentThread_);
    }
    // An abandoned agent thread may still run inside the library: it stays loaded.
    if (!abandoned)
        library_.unload();
    trayShown_ = false;
    destroyed_ = true;
    window_.remove();
}

}  // namespace kelotray
