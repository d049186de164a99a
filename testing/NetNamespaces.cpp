#include "testing/NetNamespaces.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_util {

namespace {

const char* const IP = "/usr/sbin/ip";
const char* const UNSHARE = "/usr/bin/unshare";
const char* const SUBNET = "10.213.0.";
const char* const NETNS_ETC = "/etc/netns/";

void removeTree(const std::string& folder) {
    ChildProcess remove({"/bin/rm", "-rf", folder});
    remove.wait();
}

}  // namespace

std::string NetNamespaces::unavailableReason() {
    if (::geteuid() != 0) return "the multi-host tests make network namespaces, which needs root";
    if (::access(IP, X_OK) != 0) return std::string("the multi-host tests need `ip netns`: no ") + IP;
    if (::access(UNSHARE, X_OK) != 0) return std::string("the multi-host tests need ") + UNSHARE;
    ChildProcess list({IP, "netns", "list"}, {}, "", "/dev/null");
    if (list.wait() != 0) return "`ip netns list` fails here: network namespaces are unavailable";
    return "";
}

// What a test process that died before its destructor ran left behind: the
// namespaces (and their hosts files) and the bridge of a process that is gone.
void NetNamespaces::removeOrphans() const {
    std::string output;
    if (!run({IP, "netns", "list"}, &output)) return;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find(' '));
        const size_t dash = name.find('-');
        if (name.rfind("kelo", 0) != 0 || dash == std::string::npos) continue;
        const std::string tag = name.substr(4, dash - 4);
        if (tag.empty() || tag.find_first_not_of("0123456789") != std::string::npos) continue;
        if (::kill(static_cast<pid_t>(std::stol(tag)), 0) == 0) continue;
        std::string pids;
        run({IP, "netns", "pids", name}, &pids);
        std::istringstream list(pids);
        for (pid_t pid = 0; list >> pid;) ::kill(pid, SIGKILL);
        run({IP, "netns", "del", name});
        removeTree(NETNS_ETC + name);
        run({IP, "link", "del", "kb" + tag});
    }
}

NetNamespaces::NetNamespaces(const std::vector<std::string>& hostNames) {
    removeOrphans();
    const std::string tag = std::to_string(::getpid());
    bridge_ = "kb" + tag;
    std::string hostsFile = "127.0.0.1 localhost\n";
    for (size_t i = 0; i < hostNames.size(); ++i) {
        Host host;
        host.name = hostNames[i];
        host.netns = "kelo" + tag + "-" + std::to_string(i + 1);
        host.bridgeSide = "kv" + tag + "h" + std::to_string(i + 1);
        host.address = SUBNET + std::to_string(i + 1);
        hostsFile += host.address + " " + host.name + "\n";
        hosts_.push_back(host);
    }
    if (!run({IP, "link", "add", bridge_, "type", "bridge"})) {
        error_ = "cannot make the bridge " + bridge_;
        return;
    }
    bridgeMade_ = true;
    if (!run({IP, "link", "set", bridge_, "up"})) {
        error_ = "cannot start the bridge " + bridge_;
        return;
    }
    for (Host& host : hosts_)
        if (!makeHost(host, hostsFile)) return;
}

bool NetNamespaces::makeHost(Host& host, const std::string& hostsFile) {
    const std::string peer = host.bridgeSide + "p";
    const std::vector<std::vector<std::string>> steps = {
        {IP, "netns", "add", host.netns},
        {IP, "link", "add", host.bridgeSide, "type", "veth", "peer", "name", peer},
        {IP, "link", "set", peer, "netns", host.netns},
        {IP, "link", "set", host.bridgeSide, "master", bridge_, "up"},
        {IP, "-n", host.netns, "link", "set", peer, "name", "eth0"},
        {IP, "-n", host.netns, "addr", "add", host.address + "/24", "dev", "eth0"},
        {IP, "-n", host.netns, "link", "set", "eth0", "up"},
        {IP, "-n", host.netns, "link", "set", "lo", "up"},
    };
    for (const std::vector<std::string>& step : steps) {
        std::string output;
        if (run(step, &output)) continue;
        std::string text;
        for (const std::string& word : step) text += word + " ";
        error_ = "host " + host.name + ": failed: " + text + output;
        return false;
    }
    ::mkdir(NETNS_ETC, 0755);
    const std::string folder = NETNS_ETC + host.netns;
    ::mkdir(folder.c_str(), 0755);
    writeFile(folder + "/hosts", hostsFile);
    return true;
}

NetNamespaces::~NetNamespaces() {
    for (const Host& host : hosts_) {
        killAll(host.name);
        run({IP, "netns", "del", host.netns});
        // Gone with its namespace's end as a rule; made sure of here.
        run({IP, "link", "del", host.bridgeSide});
        removeTree(NETNS_ETC + host.netns);
    }
    if (bridgeMade_) run({IP, "link", "del", bridge_});
}

const NetNamespaces::Host* NetNamespaces::find(const std::string& name) const {
    for (const Host& host : hosts_)
        if (host.name == name) return &host;
    return nullptr;
}

std::string NetNamespaces::address(const std::string& host) const {
    const Host* found = find(host);
    return found ? found->address : "";
}

std::string NetNamespaces::namespaceOf(const std::string& host) const {
    const Host* found = find(host);
    return found ? found->netns : "";
}

std::vector<std::string> NetNamespaces::command(const std::string& host, const std::vector<std::string>& argv) const {
    const Host* found = find(host);
    // The shell only sets the host name and hands over: the name and the
    // program's words are its arguments, never part of its script.
    std::vector<std::string> full = {IP,      "netns", "exec", found ? found->netns : "", UNSHARE, "--uts", "--",
                                     "/bin/sh", "-c",   "hostname \"$0\" && exec \"$@\"", host};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::vector<pid_t> NetNamespaces::processes(const std::string& host) const {
    std::vector<pid_t> found;
    const Host* entry = find(host);
    std::string output;
    if (!entry || !run({IP, "netns", "pids", entry->netns}, &output)) return found;
    std::istringstream lines(output);
    for (pid_t pid = 0; lines >> pid;) found.push_back(pid);
    return found;
}

bool NetNamespaces::listens(const std::string& host, int port) const {
    // A process's view of the TCP table is its namespace's.
    char local[32];
    std::snprintf(local, sizeof local, ":%04X ", port);
    for (pid_t pid : processes(host)) {
        std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/net/tcp"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string slot, ownAddress, peerAddress, state;
            if (fields >> slot >> ownAddress >> peerAddress >> state && state == "0A" &&
                (ownAddress + " ").find(local) != std::string::npos)
                return true;
        }
        return false;
    }
    return false;
}

bool NetNamespaces::killAll(const std::string& host) const {
    return eventually(
        [&] {
            const std::vector<pid_t> left = processes(host);
            for (pid_t pid : left) ::kill(pid, SIGKILL);
            return left.empty();
        },
        10000);
}

bool NetNamespaces::setLink(const std::string& host, bool up) const {
    const Host* found = find(host);
    return found && run({IP, "link", "set", found->bridgeSide, up ? "up" : "down"});
}

bool NetNamespaces::run(const std::vector<std::string>& argv, std::string* output) const {
    // A file of its own for each command: threads that ask about several
    // hosts at once would otherwise read each other's lists.
    const std::string file = logs_.file("ip." + std::to_string(++commands_) + ".out");
    ChildProcess process(argv, {}, "", file);
    const bool done = process.wait(30000) == 0;
    if (output) *output = readFile(file);
    ::unlink(file.c_str());
    return done;
}

}  // namespace testing_util
