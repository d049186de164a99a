#include "solo/agent/support/RudResourceConf.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorStringTokenizer.h"
#include "base/VorUtil.h"
#include "base/HostNames.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {
VOR_LOGGER(rudResourceConfLogger, "agent.RudResourceConf")

const size_t LINE_BUFFER = 1024;
const char* const TYPE_WORDS[] = {"AGENT", "BAX", "LUM_ADMIN", "LUM_SDK", "WEBGUI"};

ACE_CString typeWordOf(const ACE_CString& field) {
    for (const char* word : TYPE_WORDS) {
        ACE_CString prefix(word);
        if (field.length() >= prefix.length() && field.substring(0, prefix.length()) == prefix) return prefix;
    }
    return ACE_CString();
}

// One field of a line: trimmed, and whether the line has it at all.
struct Field {
    ACE_CString text;
    bool present = false;
};

// The first `count` fields; those past the end of the line are not present.
std::vector<Field> splitFields(const ACE_CString& line, size_t count) {
    VorStringTokenizer tokenizer(std::string(line.c_str(), line.length()), ":");
    std::vector<Field> fields;
    for (size_t i = 0; i < count; ++i) {
        Field field;
        const std::string token = tokenizer.nextToken();
        field.present = !token.empty();
        field.text = vor::trim(ACE_CString(token.c_str()));
        fields.push_back(field);
    }
    return fields;
}

// The names of the fields after the type word, for "missing field" reports.
const char* const FIELD_NAMES[] = {"type", "port", "host", "session manager count", "instance manager count",
                                   "host type", "CPU factor"};

const int32_t MAX_PORT = 65535;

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
    std::lock_guard<std::recursive_mutex> guard(lock_);
    hosts_.clear();
    services_.clear();
    haveReadTime_ = false;
    errorText_.clear();
}

int32_t RudResourceConf::init(const ACE_CString& path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    struct stat status;
    bool known = ::stat(path.c_str(), &status) == 0;
    if (known) {
        // The full time stamp, not only its seconds: a file rewritten within the
        // same second is still read again.
        if (haveReadTime_ && sameTime(status.st_mtim, readTime_)) {
            VOR_LOG_ALL(rudResourceConfLogger(), "File not modified");
            return READ;
        }
        readTime_ = status.st_mtim;
        haveReadTime_ = true;
    }

    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        LOG4CXX_ERROR(rudResourceConfLogger(), vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, path).c_str());
        return NOT_OPENED;
    }
    hosts_.clear();
    services_.clear();

    char buffer[LINE_BUFFER];
    int32_t lineNumber = 0;
    while (std::fgets(buffer, sizeof buffer, file)) {
        ++lineNumber;
        ACE_CString line(buffer);
        if (line.length() == 0 || line.find('#') != ACE_CString::npos) continue;
        if (line.find(':') == ACE_CString::npos) {
            LOG4CXX_DEBUG(rudResourceConfLogger(), "Can not find ':' in the line. Skip the the line.");
            continue;
        }
        RudHostInfo info;
        if (!parseHostInfo(line, info, lineNumber)) {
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

void RudResourceConf::reject(const ACE_CString& text, int32_t lineNumber) {
    const ACE_CString shown =
        lineNumber > 0 ? vor::formatMessage(agent_msg::LINE_REJECTED, toString(lineNumber), text) : text;
    errorText_ += " ";
    errorText_ += shown;
    LOG4CXX_ERROR(rudResourceConfLogger(), shown.c_str());
}

bool RudResourceConf::parseHostInfo(const ACE_CString& line, RudHostInfo& info, int32_t lineNumber) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const ACE_CString shown = upToLineFeed(line);
    // The line's end (a line feed, or carriage return and line feed) is no field.
    ACE_CString content = shown;
    if (content.length() > 0 && content[content.length() - 1] == '\r')
        content = content.substring(0, content.length() - 1);
    const std::vector<Field> fields = splitFields(content, 7);
    // A field the line does not have is reported as missing, whatever its rule.
    auto missing = [&](size_t index) {
        if (fields[index].present) return false;
        reject(vor::formatMessage(agent_msg::MISSING_FIELD, toString(static_cast<int>(index + 1)), FIELD_NAMES[index],
                                  shown),
               lineNumber);
        return true;
    };

    ACE_CString type = typeWordOf(fields[0].text);
    if (type.length() == 0) {
        reject(vor::formatMessage(agent_msg::UNKNOWN_TYPE_WORD, shown), lineNumber);
        return false;
    }
    if (missing(1)) return false;
    int32_t port = toLong(fields[1].text);
    if (port <= 0 || port > MAX_PORT) {
        reject(vor::formatMessage(agent_msg::BAD_PORT, shown), lineNumber);
        return false;
    }
    if (missing(2)) return false;
    ACE_CString host = fields[2].text;
    if (host.length() == 0) {
        reject(vor::formatMessage(agent_msg::NO_HOST_NAME, shown), lineNumber);
        return false;
    }
    const bool namedLocalhost = host == "localhost";
    if (namedLocalhost) host = vor::getHostName();

    info = RudHostInfo();
    info.setType(type);
    info.setPort(port);
    info.setHost(host);
    info.setNamedLocalhost(namedLocalhost);
    if (type != "AGENT") {
        info.setCmd(fields[3].text);
        return true;
    }

    // The two slot counts: integers, and never negative.
    const int32_t notInteger[] = {agent_msg::BAD_ORK_SLOT, agent_msg::BAD_TEP_SLOT};
    int32_t slots[2] = {0, 0};
    for (size_t i = 0; i < 2; ++i) {
        const size_t index = 3 + i;
        if (missing(index)) return false;
        if (!vor::isInteger(fields[index].text)) {
            reject(vor::formatMessage(notInteger[i], host, shown), lineNumber);
            return false;
        }
        slots[i] = toLong(fields[index].text);
        if (slots[i] < 0) {
            reject(vor::formatMessage(agent_msg::NEGATIVE_SLOTS, FIELD_NAMES[index], host, shown), lineNumber);
            return false;
        }
    }
    info.setOrkSlot(slots[0]);
    info.setTepSlot(slots[1]);
    if (info.getOrkSlot() == 0 && info.getTepSlot() == 0)
        LOG4CXX_INFO(rudResourceConfLogger(), vor::formatMessage(agent_msg::NO_SLOTS, host).c_str());

    if (missing(5)) return false;
    if (fields[5].text.length() == 0) {
        reject(vor::formatMessage(agent_msg::NO_HOST_TYPE, shown), lineNumber);
        return false;
    }
    info.setOsType(fields[5].text);

    if (missing(6)) return false;
    float ratio = static_cast<float>(std::atof(fields[6].text.c_str()));
    if (fields[6].text.length() == 0 || ratio == 0.0f) {
        reject(vor::formatMessage(agent_msg::BAD_CPU_RATIO, shown), lineNumber);
        return false;
    }
    info.setCpuRatio(ratio);
    return true;
}

bool RudResourceConf::addHost(const RudHostInfo& info) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (info.isAgent()) {
        if (hosts_.count(info.getHost()))
            LOG4CXX_WARN(rudResourceConfLogger(), vor::formatMessage(agent_msg::DUPLICATE_HOST, info.getHost()).c_str());
        else
            hosts_[info.getHost()] = info;
    } else {
        if (services_.count(info.getType()))
            LOG4CXX_WARN(rudResourceConfLogger(), vor::formatMessage(agent_msg::DUPLICATE_SERVICE, info.getType()).c_str());
        else
            services_[info.getType()] = info;
    }
    return true;
}

int32_t RudResourceConf::getPortByHostName(const ACE_CString& hostName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& entry : hosts_)
        if (hostnames::sameHost(hostName, entry.second.getHost())) return entry.second.getPort();
    return -1;
}

int32_t RudResourceConf::getServiceByName(const ACE_CString& type, RudHostInfo& info) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = services_.find(type);
    if (it == services_.end()) {
        LOG4CXX_ERROR(rudResourceConfLogger(), vor::formatMessage(agent_msg::NO_SERVICE_ENTRY, type).c_str());
        return -1;
    }
    info = it->second;
    return 0;
}

bool RudResourceConf::IsSoloGUIConfExist(const ACE_CString& type) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (services_.count(type)) return true;
    LOG4CXX_WARN(rudResourceConfLogger(), vor::formatMessage(agent_msg::NO_SERVICE_ENTRY, type).c_str());
    return false;
}

RudResourceConf::HostTable RudResourceConf::getHostTable() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return hosts_;
}

ACE_CString RudResourceConf::getErrorText() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return errorText_;
}
