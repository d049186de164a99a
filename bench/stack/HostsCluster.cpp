/*
 * Runs a whole multi-host stack on one machine, with a network namespace and a stack folder for
 * each host. The constructor makes the namespaces and folders, start() brings up the agents and
 * waits for the director, and startVorping() then runs the client program on the director host.
 * Processes are matched to hosts by the inode of their network namespace, which both the CPU
 * figures and kill() rely on. Waits for ports and for killed processes go through waitFor, so an
 * interruption is looked for at each poll.
 */
#include "bench/stack/HostsCluster.h"

#include "bench/stack/HostsLimits.h"
#include "testing/TempDir.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bench {

// Serves as namespace key, as host in the resource file and as part of a log's file name; it must
// differ from the compute hosts' names h1, h2 and so on.
const char* const DIRECTOR_HOST = "dir";

namespace {

// Ports inside the bench's own namespaces, where nothing else listens.
const int AGENT_PORT = 17870;
const int ADMIN_PORT = 17871;
// start() takes a listener on this port as the sign that the director is up.
const int CLIENT_PORT = 17872;
const int REPOSITORY_PORT = 17873;
// Folders laid out at once (each a run of scripts/run.sh).
const unsigned LAYOUT_WORKERS = 6;

long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// stat follows /proc/<pid>/ns/net to the namespace itself, so the number equals that of the
// namespace's file in /run/netns. 0 means the path couldn't be read, as when a process has just
// ended.
unsigned long inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
}

// Empty when the link can't be read. Without a slash, rfind gives npos, and npos + 1 wraps to 0,
// which keeps the whole text.
std::string programOf(pid_t pid) {
    char target[PATH_MAX + 1] = {};
    const ssize_t size = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, PATH_MAX);
    const std::string path = size > 0 ? std::string(target, static_cast<size_t>(size)) : "";
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// User plus system time since the start, from a stat file of a process or a thread. With 100 ticks
// a second, 150 user and 50 system ticks give 2 seconds.
double cpuSecondsOf(const std::string& statFile) {
    const std::string text = testing_util::readFile(statFile);
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one. Two characters on is field 3, the state; 14 and 15 are
    // the user and system ticks.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The largest CPU time of a single living thread, which shows a thread near the limit of one core
// that the process total would hide.
double hottestThreadSeconds(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(folder.c_str());
    if (!tasks) return 0;
    double most = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') most = std::max(most, cpuSecondsOf(folder + "/" + entry->d_name + "/stat"));
    ::closedir(tasks);
    return most;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the time is up. With a timeout of 500 ms and a poll of 200, a quick condition is
// tested at about 0, 200, 400 and 600 ms.
bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        checkInterrupted();
        if (condition()) return true;
        if (millisecondsSince(start) >= timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

// When this throws, the destructor's body doesn't run, so no logs are kept; the members built so
// far clean up after themselves.
HostsCluster::HostsCluster(int hosts, int slots) : slots_(slots) {
    allHosts_.push_back(DIRECTOR_HOST);
    for (int i = 1; i <= hosts; ++i) computeHosts_.push_back("h" + std::to_string(i));
    allHosts_.insert(allHosts_.end(), computeHosts_.begin(), computeHosts_.end());
    net_.reset(new testing_util::NetNamespaces(allHosts_));
    if (!net_->error().empty()) throw std::runtime_error(net_->error());
    for (const std::string& host : allHosts_)
        hostOfNamespace_[inodeOf("/run/netns/" + net_->namespaceOf(host))] = host;

    // Every entry is made before the workers start, so their stacks_[...] lookups find one and
    // never insert into the shared map.
    for (const std::string& host : allHosts_)
        stacks_[host].reset(new testing_util::LocalStack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT));
    // The layouts run at once, a few at a time: each is a shell script run.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::vector<std::thread> workers;
    const std::string resources = resourceFile();
    for (unsigned w = 0; w < LAYOUT_WORKERS; ++w)
        workers.emplace_back([&] {
            // The atomic counter hands each index to one worker, and a worker that finishes early
            // takes the next host.
            for (size_t i; (i = next++) < allHosts_.size();) {
                testing_util::LocalStack& stack = *stacks_[allHosts_[i]];
                testing_util::writeFile(stack.conf(), resources);
                // exchange lets only the first failure write the shared string, so it needs no
                // lock. It is read after all workers are joined.
                if (stack.layOut(stack.file("layout.out")) != 0 && !failed.exchange(true))
                    failure = allHosts_[i] + ": " + testing_util::readFile(stack.file("layout.out"));
                // Set after layOut, so the layout itself runs without this launcher.
                stack.setLauncher(net_->command(allHosts_[i], {}));
            }
        });
    for (std::thread& worker : workers) worker.join();
    if (failed) throw std::runtime_error("a stack folder's layout failed: " + failure);
}

HostsCluster::~HostsCluster() {
    // The copy has to come before stacks_.clear(). With 10 compute hosts it goes to
    // <folder>/10-hosts.
    const char* keep = std::getenv("BENCH_KEEP_LOGS");
    if (keep && *keep) {
        testing_util::ChildProcess copy({"/bin/cp", "-r", stacks_.at(DIRECTOR_HOST)->file("logs"),
                                         std::string(keep) + "/" + std::to_string(computeHosts_.size()) + "-hosts"});
        copy.wait();
    }
    // Every process goes with its namespace (SIGKILL): an orderly stop of a
    // hundred agents one after another would take minutes. The stack
    // folders go after, each agent reaped.
    net_.reset();
    stacks_.clear();
}

// One text for all hosts. With 2 slots, the director's line is "AGENT:17870:dir:4:0:Linux64:1.0"
// and the first compute host's "AGENT:17870:h1:0:2:Linux64:1.0". ${ANK_TOP} is written literally,
// not expanded here.
std::string HostsCluster::resourceFile() const {
    const std::string agent = ":" + std::to_string(AGENT_PORT) + ":";
    std::string text = "AGENT" + agent + DIRECTOR_HOST + ":4:0:Linux64:1.0\n";
    for (const std::string& host : computeHosts_)
        text += "AGENT" + agent + host + ":0:" + std::to_string(slots_) + ":Linux64:1.0\n";
    const std::string director = DIRECTOR_HOST;
    return text + "LUM_ADMIN:" + std::to_string(ADMIN_PORT) + ":" + director + ":${ANK_TOP}/bin/lum\n" +
           "LUM_SDK:" + std::to_string(CLIENT_PORT) + ":" + director + "\n" + "BAX:" +
           std::to_string(REPOSITORY_PORT) + ":" + director + ":${ANK_TOP}/bin/bax\n";
}

testing_util::LocalStack& HostsCluster::stackOf(const std::string& host) { return *stacks_.at(host); }

// A host leaves the waiting set the first time it listens and isn't asked again, so true means
// that each has listened once, not that all do at this moment. The timeout covers all hosts
// together.
bool HostsCluster::listens(const std::vector<std::string>& hosts, int port, int timeoutMs) const {
    std::set<std::string> waiting(hosts.begin(), hosts.end());
    return waitFor(
        [&] {
            for (auto host = waiting.begin(); host != waiting.end();)
                host = net_->listens(*host, port) ? waiting.erase(host) : std::next(host);
            return waiting.empty();
        },
        timeoutMs, 200);
}

// The director host's agent is launched only once every compute agent listens. Both times count
// from the same start: 3000 and 5000 mean that the director took 2000 ms more. On a throw, a time
// not yet reached stays unset.
void HostsCluster::start(long& agentsMs, long& directorMs) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& host : computeHosts_) stackOf(host).launchAgent();
    if (!listens(computeHosts_, AGENT_PORT, 120000)) throw std::runtime_error("not every agent listened within 120 s");
    stackOf(DIRECTOR_HOST).launchAgent();
    if (!listens({DIRECTOR_HOST}, AGENT_PORT, 60000))
        throw std::runtime_error("the director host's agent did not listen: " + stackOf(DIRECTOR_HOST).agentOutput());
    agentsMs = millisecondsSince(start);
    if (!listens({DIRECTOR_HOST}, CLIENT_PORT, 120000))
        throw std::runtime_error("the director did not listen: " + stackOf(DIRECTOR_HOST).agentOutput());
    directorMs = millisecondsSince(start);
}

// Returns without waiting for the program; the caller owns the child. The output paths are fixed,
// so a second run started before the first has ended would remove its files.
std::unique_ptr<testing_util::ChildProcess> HostsCluster::startVorping(const std::vector<std::string>& options) const {
    const testing_util::LocalStack& director = *stacks_.at(DIRECTOR_HOST);
    std::vector<std::string> argv = {director.file("bin/vorping")};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("-l");
    argv.push_back(director.file("summary.txt"));
    // The last run's files would be read as this one's until it writes its own.
    ::unlink(director.file("summary.txt").c_str());
    ::unlink(director.file("vorping.out").c_str());
    return std::unique_ptr<testing_util::ChildProcess>(new testing_util::ChildProcess(
        net_->command(DIRECTOR_HOST, argv), {{"KELO_HOME", director.path()}}, director.path(),
        director.file("vorping.out")));
}

std::string HostsCluster::vorpingOutput() const {
    return testing_util::readFile(stacks_.at(DIRECTOR_HOST)->file("vorping.out"));
}

std::string HostsCluster::summary() const {
    return testing_util::readFile(stacks_.at(DIRECTOR_HOST)->file("summary.txt"));
}

std::string HostsCluster::sessionManagerLog() const {
    return testing_util::readFile(stacks_.at(DIRECTOR_HOST)->file(std::string("logs/ork.") + DIRECTOR_HOST +
                                                                  ".vorping4.0.log"));
}

// A snapshot: a process may end while it is being read and then show an empty program or zero
// times. CPU times are totals, so the cost of a phase is the difference of two snapshots.
std::vector<StackProcess> HostsCluster::processes() const {
    std::vector<StackProcess> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        // Names that aren't numbers, such as "self", give 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        const std::string folder = "/proc/" + std::to_string(pid);
        const auto host = hostOfNamespace_.find(inodeOf(folder + "/ns/net"));
        if (host == hostOfNamespace_.end()) continue;
        StackProcess process;
        process.pid = pid;
        process.host = host->second;
        process.program = programOf(pid);
        process.cpuSeconds = cpuSecondsOf(folder + "/stat");
        process.hottestThreadSeconds = hottestThreadSeconds(pid);
        found.push_back(process);
    }
    ::closedir(proc);
    return found;
}

void HostsCluster::kill(const std::vector<std::string>& hosts) {
    // One pass over /proc sends every process of every host SIGKILL, so the
    // hosts go down together (a host at a time through `ip netns pids`
    // would take a few milliseconds each); then again until none is left.
    const std::set<std::string> doomed(hosts.begin(), hosts.end());
    // True only after a pass that found nothing to kill, so processes forked during one pass are
    // met by the next. ::kill is the system call; plain kill would name this member.
    const auto killLeft = [&] {
        bool left = false;
        for (const StackProcess& process : processes())
            if (doomed.count(process.host)) {
                ::kill(process.pid, SIGKILL);
                left = true;
            }
        return !left;
    };
    waitFor(killLeft, 10000, 20);
    for (const std::string& host : hosts) stackOf(host).waitAgent(10000);
}

bool HostsCluster::setLinks(const std::vector<std::string>& hosts, bool up) const {
    bool done = true;
    // setLink stands before done so that every host is tried even after one has failed; the other
    // way round, && would skip the rest.
    for (const std::string& host : hosts) done = net_->setLink(host, up) && done;
    return done;
}

// Reuses the folders and launchers set up by the constructor. Unlike start(), it reports a timeout
// by returning false.
bool HostsCluster::restartAgents(const std::vector<std::string>& hosts, int timeoutMs) {
    for (const std::string& host : hosts) stackOf(host).launchAgent();
    return listens(hosts, AGENT_PORT, timeoutMs);
}

}  // namespace bench
