#include "solo/librud/HostMgr.h"

#include "solo/librud/HostRetry.h"
#include "solo/librud/RudLog.h"
#include "solo/librud/RudMemory.h"
#include "solo/librud/RudMessages.h"
#include "base/TextUtil.h"
#include "base/VorStringTokenizer.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
VOR_LOGGER(hostMgrLogger, "rud.api.stub.HostMgr")

const char* const typeWords[] = {"AGENT", "BAX", "LUM_ADMIN", "LUM_SDK", "WEBGUI"};

std::string trimmed(const std::string& text) { return vor::trim(ACE_CString(text.c_str())).c_str(); }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The line as logged: without its line end.
std::string shown(const std::string& line) { return line.substr(0, line.find_first_of("\r\n")); }

void logError(const char* method, int32_t messageId, const std::string& argument) {
    rud::logMessage(hostMgrLogger(), log4cxx::Level::getError(), method, messageId, argument.c_str());
}
}  // namespace

HostMgr* HostMgr::instance() {
    // Lives until the process ends.
    static HostMgr* table = new HostMgr();
    return table;
}

std::string HostMgr::realHostName(const std::string& hostName) {
    if (hostName != "localhost") return hostName;
    LOG4CXX_DEBUG(hostMgrLogger(), "Retrieved from rud_resource.conf file host name is 'localhost'.");
    LOG4CXX_DEBUG(hostMgrLogger(), " Replace the 'localhost' host with real hostname='" << localHostName_ << "'");
    return localHostName_;
}

bool HostMgr::init(const std::string& requester, const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    localHostName_ = vor::getHostName().c_str();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), &std::fclose);
    if (!file) {
        logError("HostMgr::init", rud::MSG_FILE_NOT_OPENED, path);
        return false;
    }
    Table fresh;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file.get())) {
        std::string line(buffer);
        if (line.empty() || contains(line, "#")) continue;
        if (!contains(line, ":")) {
            LOG4CXX_DEBUG(hostMgrLogger(), "Can not find ':' in the line. Skip the the line.");
            continue;
        }
        Ref<Host> host;
        if (!parseAndCreateHost(requester, line, host)) return false;
        addHost(fresh, host);
    }
    for (auto& entry : fresh.hosts) {
        auto old = table_.hosts.find(entry.first);
        if (old == table_.hosts.end()) continue;
        entry.second->carryAllocatedSlots(old->second->getAllocatedSlots());
        if (!old->second->isEnabled()) HostRetry::logEnabledByRead(entry.first);
    }
    table_ = fresh;
    if (contains(requester, "ORK")) checkIsNumberOfTepConfigured();
    return true;
}

bool HostMgr::hasHosts() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return !table_.hosts.empty();
}

bool HostMgr::parseAndCreateHost(const std::string& requester, const std::string& line, Ref<Host>& host) {
    const char* method = "HostMgr::parseAndCreateHost";
    VorStringTokenizer fields(line, ":");
    std::string typeField = trimmed(fields.nextToken());
    std::string typeWord;
    for (const char* word : typeWords)
        if (typeField.compare(0, std::string(word).size(), word) == 0) {
            typeWord = word;
            break;
        }
    if (typeWord.empty()) {
        logError(method, rud::MSG_LINE_BAD_TYPE, shown(line));
        return false;
    }
    int32_t port = toLong(trimmed(fields.nextToken()).c_str());
    if (port == 0) {
        logError(method, rud::MSG_LINE_BAD_PORT, shown(line));
        return false;
    }
    std::string hostName = trimmed(fields.nextToken());
    if (hostName.empty()) {
        logError(method, rud::MSG_LINE_NO_HOST, shown(line));
        return false;
    }
    hostName = realHostName(hostName);

    if (typeWord != "AGENT") {
        std::string extraText = trimmed(fields.nextToken());
        LOG4CXX_DEBUG(hostMgrLogger(), "Create Host with followind information - "
                                  << " type='" << typeWord << "', portNumber='" << port << "', hostName='"
                                  << hostName << "', totalLumSlots='0', totalOrkSlots='0', osType='', cpuFactor='0'.");
        host = new Host(typeWord, hostName, port, extraText, "", 0, 0);
        return true;
    }
    std::string managerSlots = trimmed(fields.nextToken());
    std::string instanceManagerSlots = fields.nextToken();
    int32_t managers = toLong(managerSlots.c_str());
    int32_t instanceManagers = toLong(instanceManagerSlots.c_str());
    if (managers == 0 && instanceManagers == 0)
        rud::logMessage(hostMgrLogger(), log4cxx::Level::getDebug(), method, rud::MSG_HOST_NO_SLOTS, hostName.c_str());
    std::string osType = trimmed(fields.nextToken());
    if (osType.empty()) {
        logError(method, rud::MSG_LINE_NO_OS_TYPE, shown(line));
        return false;
    }
    std::string cpuText = trimmed(fields.nextToken());
    if (cpuText.empty()) {
        logError(method, rud::MSG_LINE_NO_CPU_FACTOR, shown(line));
        return false;
    }
    float cpuFactor = std::strtof(cpuText.c_str(), nullptr);
    int32_t totalSlots = 0;
    if (contains(requester, "BAX_DEPLOY") || contains(requester, "WEBGUI") || contains(requester, "LUM")) {
        totalSlots = managers;
    } else if (contains(requester, "ORK")) {
        totalSlots = instanceManagers;
    } else if (!requester.empty()) {
        logError(method, rud::MSG_NAME_NOT_KNOWN, requester);
        return false;
    }
    LOG4CXX_DEBUG(hostMgrLogger(), "Create Host with followind information - "
                              << " type='" << typeWord << "', portNumber='" << port << "', hostName='" << hostName
                              << "', totalLumSlots='" << managerSlots << "', totalOrkSlots='"
                              << trimmed(instanceManagerSlots) << "', osType='" << osType << "', cpuFactor='"
                              << cpuFactor << "'.");
    host = new Host(typeWord, hostName, port, "", osType, totalSlots, cpuFactor);
    return true;
}

void HostMgr::addHost(Table& table, const Ref<Host>& host) {
    // The first line of a host or service stays in force.
    if (host->isAgent()) {
        if (!table.hosts.emplace(host->getHostName(), host).second)
            rud::logMessage(hostMgrLogger(), log4cxx::Level::getWarn(), "HostMgr::addHost", rud::MSG_HOST_LISTED_TWICE,
                            host->getHostName().c_str());
    } else if (!table.services.emplace(host->getTypeWord(), host).second) {
        rud::logMessage(hostMgrLogger(), log4cxx::Level::getWarn(), "HostMgr::addHost", rud::MSG_SERVICE_LISTED_TWICE,
                        host->getTypeWord().c_str());
    }
}

bool HostMgr::getHost(const std::string& hostName, Ref<Host>& host) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = table_.hosts.find(realHostName(hostName));
    if (found == table_.hosts.end()) return false;
    host = found->second;
    return true;
}

Ref<Host> HostMgr::getService(const std::string& typeWord) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = table_.services.find(typeWord);
    return found == table_.services.end() ? Ref<Host>() : found->second;
}

bool HostMgr::allocateSlots(int32_t n, rud_allocreply* reply, SlotsByHost& totals) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SlotsByHost grants;
    int32_t remaining = n;
    int32_t sum = 0;
    for (auto& entry : table_.hosts) {
        if (remaining < 1) break;
        int32_t granted = 0;
        if (!entry.second->allocateSlots(remaining, granted)) continue;
        grants[entry.first] = granted;
        totals[entry.first] += granted;
        remaining -= granted;
        sum += granted;
    }
    if (sum <= 0) {
        LOG4CXX_DEBUG(hostMgrLogger(), "HostMgr::allocateSlots Finished:... totalNumAlloced <= 0 return false.");
        return false;
    }
    fillAllocReply(grants, reply);
    return true;
}

void HostMgr::fillAllocReply(const SlotsByHost& grants, rud_allocreply* reply) {
    // The attribute names are the library's constants, not owned by the reply.
    static char typeName[] = "type";
    static char cpuFactorName[] = "cpuf";
    int32_t count = static_cast<int32_t>(grants.size());
    reply->hosts = static_cast<rud_host_slots*>(std::calloc(count, sizeof(rud_host_slots)));
    reply->attributes = static_cast<rud_host_attributes*>(std::calloc(count, sizeof(rud_host_attributes)));
    if (!reply->hosts || !reply->attributes) return;
    reply->nhosts = count;
    int32_t i = 0;
    for (const auto& grant : grants) {
        const Ref<Host>& host = table_.hosts[grant.first];
        reply->hosts[i].host = rud::copyText(grant.first);
        reply->hosts[i].slots = grant.second;
        rud_attribute* attributes = static_cast<rud_attribute*>(std::calloc(2, sizeof(rud_attribute)));
        if (attributes) {
            attributes[0].name = typeName;
            attributes[0].type = RUD_TYPE_STRING;
            attributes[0].value.s = rud::copyText(host->getOsType());
            attributes[1].name = cpuFactorName;
            attributes[1].type = RUD_TYPE_FLOAT;
            attributes[1].value.f = host->getCpuFactor();
            reply->attributes[i].nattributes = 2;
            reply->attributes[i].attributes = attributes;
        }
        ++i;
    }
}

bool HostMgr::reclaimSlots(const std::string& hostName, int32_t n) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Ref<Host> host;
    if (!getHost(hostName, host)) {
        logError("HostMgr::reclaimSlots", rud::MSG_HOST_UNKNOWN, hostName);
        return false;
    }
    host->reclaimSlots(n);
    return true;
}

void HostMgr::checkIsNumberOfTepConfigured() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& entry : table_.hosts)
        if (entry.second->getTotalSlots() > 0) return;
    rud::logMessage(hostMgrLogger(), log4cxx::Level::getError(), "HostMgr::checkIsNumberOfTepConfigured",
                    rud::MSG_NO_INSTANCE_MANAGER_SLOTS);
}
