#include "RudResourceConf.h"

#include "AgentMessages.h"
#include "KeloI18n.h"
#include "TextUtil.h"
#include "VorLog.h"
#include "VorStringTokenizer.h"
#include "VorUtil.h"
#include "HostNames.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("agent.RudResourceConf");
    return instance;
}

const size_t LINE_BUFFER = 1024;
const char* const TYPE_WORDS[] = {"AGENT", "BAX", "LUM_ADMIN", "LUM_SDK", "WEBGUI"};

ACE_CString typeWordOf(const ACE_CString& field) {
    for (const char* word : TYPE_WORDS) {
        ACE_CString prefix(word);
        if (field.length() >= prefix.length() && field.substring(0, prefix.length()) == prefix) return prefix;
    }
    return ACE_CString();
}

// Trimmed fields; a missing field reads as empty.
std::vector<ACE_CString> splitFields(const ACE_CString& line, size_t count) {
    VorStringTokenizer tokenizer(std::string(line.c_str(), line.length()), ":");
    std::vector<ACE_CString> fields;
    for (size_t i = 0; i < count; ++i) fields.push_back(vor::trim(ACE_CString(tokenizer.nextToken().c_str())));
    return fields;
}

ACE_CString upToLineFeed(const ACE_CString& line) {
    size_t end = line.find('\n');
    return end == ACE_CString::npos ? line : line.substring(0, end);
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

RudResourceConf* RudResourceConf::instance() {
    static RudResourceConf reader;
    return &reader;
}

void RudResourceConf::reset() {
    hosts_.clear();
    services_.clear();
    haveReadTime_ = false;
    errorText_.clear();
}

int32_t RudResourceConf::init(const ACE_CString& path) {
    struct stat status;
    bool known = ::stat(path.c_str(), &status) == 0;
    if (known) {
        // The full time stamp, not only its seconds: a file rewritten within the
        // same second is still read again.
        if (haveReadTime_ && sameTime(status.st_mtim, readTime_)) {
            VOR_LOG_ALL(logger(), "File not modified");
            return READ;
        }
        readTime_ = status.st_mtim;
        haveReadTime_ = true;
    }

    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        LOG4CXX_ERROR(logger(), vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, path).c_str());
        return NOT_OPENED;
    }
    hosts_.clear();
    services_.clear();

    char buffer[LINE_BUFFER];
    while (std::fgets(buffer, sizeof buffer, file)) {
        ACE_CString line(buffer);
        if (line.length() == 0 || line.find('#') != ACE_CString::npos) continue;
        if (line.find(':') == ACE_CString::npos) {
            LOG4CXX_DEBUG(logger(), "Can not find ':' in the line. Skip the the line.");
            continue;
        }
        RudHostInfo info;
        if (!parseHostInfo(line, info)) {
            std::fclose(file);
            // Not kept as read: the corrected file (or the same one) is read again.
            haveReadTime_ = false;
            return REJECTED;
        }
        addHost(info);
    }
    std::fclose(file);
    return READ;
}

void RudResourceConf::reject(const ACE_CString& text) {
    errorText_ += " ";
    errorText_ += text;
    LOG4CXX_ERROR(logger(), text.c_str());
}

bool RudResourceConf::parseHostInfo(const ACE_CString& line, RudHostInfo& info) {
    const ACE_CString shown = upToLineFeed(line);
    std::vector<ACE_CString> fields = splitFields(line, 7);

    ACE_CString type = typeWordOf(fields[0]);
    if (type.length() == 0) {
        reject(vor::formatMessage(agent_msg::UNKNOWN_TYPE_WORD, shown));
        return false;
    }
    int32_t port = toLong(fields[1]);
    if (port == 0) {
        reject(vor::formatMessage(agent_msg::BAD_PORT, shown));
        return false;
    }
    ACE_CString host = fields[2];
    if (host.length() == 0) {
        reject(vor::formatMessage(agent_msg::NO_HOST_NAME, shown));
        return false;
    }
    if (host == "localhost") host = vor::getHostName();

    info = RudHostInfo();
    info.setType(type);
    info.setPort(port);
    info.setHost(host);
    if (type != "AGENT") {
        info.setCmd(fields[3]);
        return true;
    }

    if (!vor::isInteger(fields[3])) {
        reject(vor::formatMessage(agent_msg::BAD_ORK_SLOT, host, shown));
        return false;
    }
    if (!vor::isInteger(fields[4])) {
        reject(vor::formatMessage(agent_msg::BAD_TEP_SLOT, host, shown));
        return false;
    }
    info.setOrkSlot(toLong(fields[3]));
    info.setTepSlot(toLong(fields[4]));
    if (info.getOrkSlot() == 0 && info.getTepSlot() == 0)
        LOG4CXX_INFO(logger(), vor::formatMessage(agent_msg::NO_SLOTS, host).c_str());

    if (fields[5].length() == 0) {
        reject(vor::formatMessage(agent_msg::NO_HOST_TYPE, shown));
        return false;
    }
    info.setOsType(fields[5]);

    float ratio = static_cast<float>(std::atof(fields[6].c_str()));
    if (fields[6].length() == 0 || ratio == 0.0f) {
        reject(vor::formatMessage(agent_msg::BAD_CPU_RATIO, shown));
        return false;
    }
    info.setCpuRatio(ratio);
    return true;
}

bool RudResourceConf::addHost(const RudHostInfo& info) {
    if (info.isAgent()) {
        if (hosts_.count(info.getHost()))
            LOG4CXX_WARN(logger(), vor::formatMessage(agent_msg::DUPLICATE_HOST, info.getHost()).c_str());
        else
            hosts_[info.getHost()] = info;
    } else {
        if (services_.count(info.getType()))
            LOG4CXX_WARN(logger(), vor::formatMessage(agent_msg::DUPLICATE_SERVICE, info.getType()).c_str());
        else
            services_[info.getType()] = info;
    }
    return true;
}

int32_t RudResourceConf::getPortByHostName(const ACE_CString& hostName) {
    for (const auto& entry : hosts_)
        if (hostnames::sameHost(hostName, entry.second.getHost())) return entry.second.getPort();
    return -1;
}

int32_t RudResourceConf::getServiceByName(const ACE_CString& type, RudHostInfo& info) {
    auto it = services_.find(type);
    if (it == services_.end()) {
        LOG4CXX_ERROR(logger(), vor::formatMessage(agent_msg::NO_SERVICE_ENTRY, type).c_str());
        return -1;
    }
    info = it->second;
    return 0;
}

bool RudResourceConf::IsSoloGUIConfExist(const ACE_CString& type) {
    if (services_.count(type)) return true;
    LOG4CXX_WARN(logger(), vor::formatMessage(agent_msg::NO_SERVICE_ENTRY, type).c_str());
    return false;
}
